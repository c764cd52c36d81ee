// The pure parts of `fennel serve`: request parsing, mapping a request path onto the
// served folder, media types and the content security policy of HTML responses.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fennel::cli {

struct Request {
  std::string method;
  std::string target;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased

  const std::string* header(std::string_view name) const;
};

// The request line and header fields, without the blank line that ends them.
std::optional<Request> parse_request_head(std::string_view head);

// The percent-decoded path of a request target, without query or fragment. Nothing
// for a target that is not an absolute path, a malformed escape, or a decoded NUL.
std::optional<std::string> request_path(std::string_view target);

struct Resolved {
  enum class Kind { Found, Forbidden, Missing } kind = Kind::Missing;
  std::filesystem::path file;
  bool fallback = false;  // the single-page fallback answered
};

// Looks the path up as the desktop host looks up its assets: the path itself, the
// path with ".html", the path's "index.html", then the root's "index.html". `root`
// must be canonical. A ".." segment, or a file whose real location lies outside the
// root (through a symbolic link), is forbidden.
Resolved resolve_path(const std::filesystem::path& root, std::string_view path);

std::string_view media_type(std::string_view file_name);

// The "'sha256-…'" source of every inline script of an HTML document.
std::vector<std::string> inline_script_digests(std::string_view html);

std::string content_security_policy(std::string_view html, std::string_view service_origin);

// Host header values that name this machine's loopback interface, with any port.
bool is_loopback_host(std::string_view host);

}  // namespace fennel::cli
