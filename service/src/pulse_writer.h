#pragma once

// Counts pulses in batches: while one batch is being stored, the pulses arriving meanwhile wait
// for the next, so many clients cost one transaction rather than one each. A pulse is answered
// only once its batch is stored.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "storage.h"

namespace fennel::service {

class PulseWriter {
 public:
  explicit PulseWriter(Storage& storage);
  ~PulseWriter();
  PulseWriter(const PulseWriter&) = delete;
  PulseWriter& operator=(const PulseWriter&) = delete;

  // Counts one pulse of `day` (its total and each key once). `done` runs on the writer's thread
  // with whether the pulse was stored.
  void add(std::string day, std::vector<std::string> keys, std::function<void(bool)> done);

  // Stores what is queued and stops; later pulses are refused at once.
  void stop();

 private:
  struct Pending {
    std::string day;
    std::vector<std::string> keys;
    std::function<void(bool)> done;
  };
  void run();

  Storage& storage_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Pending> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace fennel::service
