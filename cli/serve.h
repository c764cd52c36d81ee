// `fennel serve`: the built page on the loopback interface, over plain HTTP/1.1.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace fennel::cli {

inline constexpr int kDefaultPort = 8080;

struct ServeOptions {
  int port = kDefaultPort;          // 0 picks a free port
  std::optional<std::string> root;  // default: the "web" folder beside the program's folder
};

// The folder the page is served from when no --root is given: <bin>/../web.
std::string default_web_root();

// Serves until the process is stopped; returns only when it cannot start.
int run_serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fennel::cli
