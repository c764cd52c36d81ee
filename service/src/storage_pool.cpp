#include "storage_pool.h"

#include <algorithm>

namespace fennel::service {

bool Ticket::answer(Response response) {
  if (answered_.exchange(true)) return false;
  auto done = std::move(done_);
  done(std::move(response));
  return true;
}

Response storage_unavailable() {
  Response response = json_response(503, R"({"reason":"storage unavailable"})");
  // The page reads shares and sends pulses from other origins; it should see this answer too.
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  return response;
}

StoragePool::StoragePool(Storage& storage, StoragePoolSettings settings)
    : storage_(storage), settings_(std::move(settings)) {
  for (unsigned i = 0; i < std::max(1u, settings_.threads); ++i) {
    threads_.emplace_back([this] { work(); });
  }
  watcher_ = std::thread([this] { watch(); });
}

StoragePool::~StoragePool() {
  stop();
}

void StoragePool::report(const std::string& cause) const {
  if (settings_.report) settings_.report(cause);
}

std::shared_ptr<Ticket> StoragePool::ticket(std::function<void(Response)> done) {
  auto ticket = std::make_shared<Ticket>(std::move(done),
                                         std::chrono::steady_clock::now() + settings_.deadline);
  std::lock_guard lock(mutex_);
  // Most tickets are answered long before their deadline wakes the watcher; they are let go here.
  while (!watched_.empty() && watched_.front()->answered()) watched_.pop_front();
  watched_.push_back(ticket);
  if (watched_.size() == 1) wake_watch_.notify_one();
  return ticket;
}

void StoragePool::post(std::function<void(Storage&)> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
  wake_workers_.notify_one();
}

void StoragePool::call(std::function<Response(Storage&)> work, std::function<void(Response)> done) {
  post([this, ticket = ticket(std::move(done)), work = std::move(work)](Storage& storage) {
    // Answered by the deadline while it waited: the client has its 503 already.
    if (ticket->answered()) return;
    try {
      ticket->answer(work(storage));
    } catch (const StorageError& error) {
      report(error.what());
      ticket->answer(storage_unavailable());
    } catch (const std::exception& error) {
      report(std::string("unexpected: ") + error.what());
      ticket->answer(storage_unavailable());
    }
  });
}

void StoragePool::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    wake_workers_.notify_all();
    wake_watch_.notify_one();
  }
  for (std::thread& thread : threads_) thread.join();
  watcher_.join();
}

void StoragePool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_workers_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    if (settings_.delay.count() > 0) std::this_thread::sleep_for(settings_.delay);
    job(storage_);
    lock.lock();
  }
}

void StoragePool::watch() {
  std::unique_lock lock(mutex_);
  while (true) {
    while (!watched_.empty() && watched_.front()->answered()) watched_.pop_front();
    if (watched_.empty()) {
      if (stopping_) return;
      wake_watch_.wait(lock);
      continue;
    }
    const auto first = watched_.front();
    if (std::chrono::steady_clock::now() < first->deadline()) {
      wake_watch_.wait_until(lock, first->deadline());
      continue;
    }
    watched_.pop_front();
    lock.unlock();
    if (first->answer(storage_unavailable())) {
      report("no answer within " + std::to_string(settings_.deadline.count()) + " ms");
    }
    lock.lock();
  }
}

}  // namespace fennel::service
