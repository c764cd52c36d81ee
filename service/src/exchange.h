#pragma once

// One HTTP exchange as the routes see it, free of the server library: the few request fields
// they read, and a response whose body may be shared with a cache.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fennel::service {

struct Request {
  std::string method;  // as sent: "GET", "POST"…
  std::string target;  // path and query, as sent
  std::string host;    // the Host field; empty when absent
  std::string authorization;
  std::string if_none_match;
  std::string body;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();

  const std::string* header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return &value;
    }
    return nullptr;
  }
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

// A short plain-text answer ("404 Not Found").
Response text_response(int status);
// A JSON answer that no cache may keep.
Response json_response(int status, std::string body);
std::string_view reason_phrase(int status);

}  // namespace fennel::service
