// Storage calls answered within their deadline however long the store takes, in-process: a store
// held shut answers nothing, yet every caller hears back in time, and a pulse whose time ran out
// before its batch began is never counted.
#include "storage_pool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

#include "api.h"

namespace fennel::service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kPulse =
    R"({"theme":"board","mode":"auto","layout":"rail","platform":"web","version":"0.1.21"})";

// A real store behind a gate: every call waits until the gate opens.
class Gated final : public Storage {
 public:
  explicit Gated(std::unique_ptr<Storage> real) : real_(std::move(real)) {}
  void open() {
    std::lock_guard lock(mutex_);
    shut_ = false;
    opened_.notify_all();
  }
  // Until some call waits at the gate.
  void await_caller() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return waiting_ > 0; });
  }
  unsigned connections() const override { return 1; }
  void add_pulse_counts(std::span<const PulseCount> counts) override {
    wait();
    real_->add_pulse_counts(counts);
  }
  std::vector<PulseCount> pulse_counts(std::string_view first, std::string_view last) override {
    wait();
    return real_->pulse_counts(first, last);
  }
  bool add_share(std::string_view id, const StoredShare& share) override {
    wait();
    return real_->add_share(id, share);
  }
  std::optional<StoredShare> share(std::string_view id) override {
    wait();
    return real_->share(id);
  }
  bool revoke_share(std::string_view id) override {
    wait();
    return real_->revoke_share(id);
  }
  void forget_expired(std::int64_t now_ms) override {
    wait();
    real_->forget_expired(now_ms);
  }

 private:
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    opened_.notify_all();
    opened_.wait(lock, [this] { return !shut_; });
    --waiting_;
  }
  std::unique_ptr<Storage> real_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool shut_ = true;
  int waiting_ = 0;
};

TEST(StoragePool, EveryCallerHearsBackByTheDeadline) {
  std::string pattern = (fs::temp_directory_path() / "fennel-pool-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  Gated store(open_sqlite_storage(dir / "fennel.sqlite3"));
  std::mutex reported_mutex;
  std::vector<std::string> reported;
  {
    StoragePool pool(store, StoragePoolSettings{1, 200ms, 0ms, [&](const std::string& cause) {
                                                  std::lock_guard lock(reported_mutex);
                                                  reported.push_back(cause);
                                                }});
    Api api(pool, ApiSettings{"pulse-secret", std::nullopt, std::nullopt, ""},
            [] { return std::chrono::system_clock::now(); });
    const auto send = [&](std::string method, std::string target, std::string body,
                          std::string authorization = "") {
      auto answered = std::make_shared<std::promise<Response>>();
      const Request request{std::move(method),        target, "",
                            std::move(authorization), "",     std::move(body)};
      const std::string path = target.substr(0, target.find('?'));
      const std::string query =
          target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
      api.answer(request, path, query,
                 [answered](Response response) { answered->set_value(std::move(response)); });
      return answered->get_future();
    };

    // The first pulse's batch is taken up and then held by the store; the second waits behind
    // it; the summary waits behind both. Each hears 503 in time all the same.
    auto first = send("POST", "/api/pulse", std::string(kPulse));
    store.await_caller();
    auto second = send("POST", "/api/pulse", std::string(kPulse));
    auto summary = send("GET", "/api/pulse?days=1", "", "Bearer pulse-secret");
    for (auto* answer : {&first, &second, &summary}) {
      ASSERT_EQ(answer->wait_for(2s), std::future_status::ready);
      const Response response = answer->get();
      EXPECT_EQ(response.status, 503);
      EXPECT_EQ(*response.body, R"({"reason":"storage unavailable"})");
    }

    store.open();
    auto third = send("POST", "/api/pulse", std::string(kPulse));
    ASSERT_EQ(third.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(third.get().status, 204);
    // The first batch was being written when its time ran out, so it still counts; the second
    // pulse's time ran out before it was taken up, so it never does.
    auto counted = send("GET", "/api/pulse?days=1", "", "Bearer pulse-secret");
    ASSERT_EQ(counted.wait_for(2s), std::future_status::ready);
    const Response read = counted.get();
    ASSERT_EQ(read.status, 200);
    EXPECT_NE(read.body->find(R"("pings":2)"), std::string::npos) << *read.body;
    api.close();
  }
  EXPECT_FALSE(reported.empty());
  for (const std::string& cause : reported) EXPECT_EQ(cause, "no answer within 200 ms");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fennel::service
