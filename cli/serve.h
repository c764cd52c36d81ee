// `fennel serve`: the online service (the built page, the version manifest, the daily pulse and
// shares), on the loopback interface unless told otherwise.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace fennel::cli {

inline constexpr int kDefaultPort = 8080;

struct ServeOptions {
  int port = kDefaultPort;          // 0 picks a free port
  std::optional<std::string> root;  // default: the "web" folder beside the program's folder
  std::string listen = "127.0.0.1";
  std::optional<std::string> origin;    // the public origin, for a deployment
  std::optional<std::string> data;      // SQLite's folder
  std::optional<std::string> database;  // postgresql://…
  std::optional<std::string> version_manifest;
  bool quiet = false;  // no line per request on standard error
};

// The folder the page is served from when no --root is given: <bin>/../web.
std::string default_web_root();

// Serves until the process is stopped; returns only when it cannot start.
int run_serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fennel::cli
