#pragma once

// The service's own endpoints: the version manifest, the daily pulse and its summary, and
// shares. Everything under "/api/", plus "/version.json".

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "exchange.h"
#include "storage.h"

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

// A pulse body's counter keys ("theme:board", …), in the payload's field order; nothing when
// the body is not an acceptable pulse.
std::optional<std::vector<std::string>> pulse_keys(std::string_view body);

class Api {
 public:
  Api(Storage& storage, ApiSettings settings, Clock clock);

  Response answer(const Request& request, std::string_view path, std::string_view query);

 private:
  Response version_manifest(const Request& request);
  Response pulse(const Request& request, std::string_view query);
  Response share_create(const Request& request);
  Response share_by_id(const Request& request, std::string_view id);
  bool authorized(const Request& request, const std::string& token) const;

  Storage& storage_;
  ApiSettings settings_;
  Clock clock_;
};

}  // namespace fennel::service
