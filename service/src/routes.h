#pragma once

// Every request the service answers, from a parsed request to a response: the Host check, the
// API, and the page's files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api.h"
#include "static_files.h"

namespace fennel::service {

// The percent-decoded path of a request target, without query or fragment. Nothing for a target
// that is not an absolute path, a malformed escape, or a decoded NUL.
std::optional<std::string> request_path(std::string_view target);

// Host field values that name this machine's loopback interface, with any port.
bool is_loopback_host(std::string_view host);

class Routes {
 public:
  // `allowed_hosts` are Host values accepted besides the loopback names ("fennel.app",
  // "fennel.app:443"); compared without case.
  Routes(StaticFiles& files, Api& api, std::vector<std::string> allowed_hosts);

  Response answer(const Request& request);

 private:
  bool host_allowed(std::string_view host) const;

  StaticFiles& files_;
  Api& api_;
  std::vector<std::string> allowed_hosts_;
};

}  // namespace fennel::service
