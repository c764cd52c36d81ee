#include "pulse_writer.h"

#include <map>

namespace fennel::service {

PulseWriter::PulseWriter(Storage& storage) : storage_(storage), thread_([this] { run(); }) {}

PulseWriter::~PulseWriter() {
  stop();
}

void PulseWriter::add(std::string day, std::vector<std::string> keys,
                      std::function<void(bool)> done) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back({std::move(day), std::move(keys), std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  done(false);
}

void PulseWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void PulseWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left to store
    std::vector<Pending> batch;
    batch.swap(queue_);
    lock.unlock();

    std::map<std::pair<std::string, std::string>, std::int64_t> sums;
    for (const Pending& pulse : batch) {
      ++sums[{pulse.day, ""}];
      for (const std::string& key : pulse.keys) ++sums[{pulse.day, key}];
    }
    std::vector<PulseCount> counts;
    for (const auto& [where, count] : sums) counts.push_back({where.first, where.second, count});
    bool stored = true;
    try {
      storage_.add_pulse_counts(counts);
    } catch (const StorageError&) {
      stored = false;
    }
    for (Pending& pulse : batch) pulse.done(stored);
    lock.lock();
  }
}

}  // namespace fennel::service
