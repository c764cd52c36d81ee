/*
 * Checks the options of `fennel serve`, copies them and a few environment settings into
 * ServiceOptions, and returns whatever status service::run_service returns. The checks run before
 * the service starts: bad arguments return kExitUsage, while a missing web root or version
 * manifest returns kExitFailure.
 */
#include "serve.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "build_folders.h"
#include "convert.h"
#include "fennel/service.h"

#ifndef FENNEL_SERVICE_ORIGIN
// Empty unless the build defines it; content_security_policy then adds no service origin.
#define FENNEL_SERVICE_ORIGIN ""
#endif

namespace fennel::cli {
namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both count as absent.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Test and benchmark settings, in milliseconds; not for deployments.
std::optional<std::chrono::milliseconds> test_milliseconds(const char* name) {
  const auto value = environment(name);
  if (!value) return std::nullopt;
  try {
    // stoll reads the leading digits, so "250ms" gives 250; text with no leading number, or one
    // out of range, throws and counts as absent.
    return std::chrono::milliseconds(std::stoll(*value));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool is_loopback_address(const std::string& address) {
  // Looser than is_loopback_host: any "127." prefix, "::1" or the literal "localhost".
  return address.starts_with("127.") || address == "::1" || address == "localhost";
}

// "https://name" or "http://name:port", nothing after the authority.
bool is_origin(const std::string& origin) {
  const std::size_t scheme = origin.find("://");
  if (scheme == std::string::npos) return false;
  const std::string name = origin.substr(0, scheme);
  const std::string authority = origin.substr(scheme + 3);
  return (name == "http" || name == "https") && !authority.empty() &&
         authority.find_first_of("/?#@ ") == std::string::npos;
}

}  // namespace

std::string default_web_root() {
  return folder_beside_program("web", "build/web");
}

int run_serve(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  const std::string root_text = options.root.value_or(default_web_root());
  std::error_code ec;
  // Canonical because resolve_path compares real file locations against this root as a prefix.
  const fs::path root = fs::canonical(root_text, ec);
  if (ec || !fs::is_directory(root, ec)) {
    err << "fennel: no page to serve at " << root_text
        << " (build it with make build, or name a folder with --root)\n";
    return kExitFailure;
  }
  if (options.port < 0 || options.port > 65535) {
    err << "fennel: port " << options.port << " is out of range\n";
    return kExitUsage;
  }
  if (options.origin && !is_origin(*options.origin)) {
    err << "fennel: --origin wants an origin such as https://example.org, not " << *options.origin
        << '\n';
    return kExitUsage;
  }
  // Listening beyond loopback requires --origin, the address people reach the service by.
  if (!is_loopback_address(options.listen) && !options.origin) {
    err << "fennel: listening on " << options.listen
        << " needs --origin, the address people reach the service by\n";
    return kExitUsage;
  }
  if (options.database && !options.database->starts_with("postgresql://") &&
      !options.database->starts_with("postgres://")) {
    err << "fennel: --database wants a postgresql:// address\n";
    return kExitUsage;
  }
  if (options.version_manifest && !fs::is_regular_file(*options.version_manifest, ec)) {
    err << "fennel: no version manifest at " << *options.version_manifest << '\n';
    return kExitFailure;
  }

  service::ServiceOptions service;
  service.listen = options.listen == "localhost" ? "127.0.0.1" : options.listen;
  service.port = options.port;
  service.root = root;
  service.origin = options.origin.value_or("");
  service.data_dir = options.data.value_or(default_data_folder());
  service.database = options.database;
  if (options.version_manifest) service.version_manifest = *options.version_manifest;
  service.pulse_token = environment("PULSE_TOKEN");
  service.share_token = environment("SHARE_TOKEN");
  service.service_origin = FENNEL_SERVICE_ORIGIN;
  service.log_requests = !options.quiet;
  // Tests shorten the waits, and the benchmark slows every storage call to show that the page is
  // served at full speed beside a slow store.
  if (const auto deadline = test_milliseconds("FENNEL_TEST_STORAGE_DEADLINE_MS")) {
    service.storage_deadline = *deadline;
  }
  if (const auto delay = test_milliseconds("FENNEL_TEST_STORAGE_DELAY_MS")) {
    service.storage_delay = *delay;
  }
  if (const auto linger = test_milliseconds("FENNEL_TEST_LINGER_MS")) {
    service.limits.linger = *linger;
  }
  if (const auto connections = test_milliseconds("FENNEL_TEST_CONNECTIONS")) {
    // Reuses the millisecond parser for a plain number of connections.
    service.limits.connections = static_cast<std::size_t>(connections->count());  // a count
  }
  return service::run_service(service, out, err);
}

}  // namespace fennel::cli
