#pragma once

// The service's own endpoints: the version manifest, the daily pulse and its summary, and
// shares. Everything under "/api/", plus "/version.json".

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "exchange.h"
#include "pulse_writer.h"
#include "storage_pool.h"

namespace fennel::service {

struct ApiSettings {
  std::optional<std::string> pulse_token;  // the pulse summary is off without one
  std::optional<std::string> share_token;  // creating and revoking shares is off without one
  std::optional<std::filesystem::path> version_manifest;
  std::string origin;  // the public origin of share links; empty: "http://" + the Host field
};

inline constexpr std::size_t kPulseBodyLimit = 4 * 1024;
inline constexpr std::size_t kShareBodyLimit = 1024 * 1024;
inline constexpr int kPulseMaxDays = 366;
inline constexpr std::chrono::hours kShareLifetime{24 * 7};

// Whether a path is answered by the API rather than the page's files.
bool is_api_path(std::string_view path);

// The largest request body a route accepts; 0 where none is expected.
std::size_t body_limit(std::string_view method, std::string_view path);

// What a route's handler is given of the request's target besides the request itself.
struct Target {
  std::string_view tail;   // the path after a route that ends in '/' ("/api/share/" + tail)
  std::string_view query;  // after '?', without any fragment
};

// A pulse body's counter keys ("theme:board", …), in the payload's field order; nothing when
// the body is not an acceptable pulse.
std::optional<std::vector<std::string>> pulse_keys(std::string_view body);

// Where an answer goes; called once, on any thread.
using Reply = std::function<void(Response)>;

class Api {
 public:
  // Storage calls go through `pool`, never on the caller's thread.
  Api(StoragePool& pool, ApiSettings settings, Clock clock);

  // Answers at once when no storage is needed, else once the store has answered (or the
  // deadline passed).
  void answer(const Request& request, std::string_view path, std::string_view query, Reply reply);
  // Stores the pulses still waiting; pulses after this are answered 503.
  void close();

  // One route of the API: where it is, the one method that may carry a body and how large, and
  // who answers. A path ending in '/' is a prefix.
  struct Route {
    std::string_view path;
    std::string_view body_method;
    std::size_t body_limit;
    void (Api::*handler)(const Request&, Target, Reply);
  };
  // The route that answers `path`, or nothing.
  static const Route* route_for(std::string_view path);

 private:
  void version_manifest(const Request& request, Target, Reply reply);
  void pulse(const Request& request, Target target, Reply reply);
  void share_create(const Request& request, Target, Reply reply);
  void share_by_id(const Request& request, Target target, Reply reply);
  bool authorized(const Request& request, const std::string& token) const;

  StoragePool& pool_;
  ApiSettings settings_;
  Clock clock_;
  PulseWriter pulses_;
};

}  // namespace fennel::service
