/*
 * Parses the head of an HTTP request, percent-decodes its target into a path, maps that path onto
 * the files beneath a canonical root, picks a media type by extension, and builds the content
 * security policy of an HTML page, allowing each inline script by its SHA-256 hash. The functions
 * share no state: request_path takes the target that parse_request_head produces, and resolve_path
 * takes the path that request_path returns. The helpers in the anonymous namespace compare ASCII
 * without case, and they scan HTML only as far as script tags, comments and quoted attribute
 * values.
 */
#include "http.h"

#include <array>

#include "sha256.h"

namespace fennel::cli {
namespace {

// ASCII only: bytes outside A–Z, UTF-8 bytes included, pass through unchanged.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_ignoring_case(std::string_view s, std::size_t at, std::string_view prefix) {
  // Keeps s[at + i] in bounds; a prefix that would run past the end never matches.
  if (at + prefix.size() > s.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(s[at + i]) != lower(prefix[i])) return false;
  }
  return true;
}

std::size_t find_ignoring_case(std::string_view s, std::string_view needle, std::size_t from) {
  // Stops once fewer characters remain than the needle holds, so the scan never reads past the
  // end.
  for (std::size_t i = from; i + needle.size() <= s.size(); ++i) {
    if (starts_with_ignoring_case(s, i, needle)) return i;
  }
  return std::string_view::npos;
}

// Only space and tab are trimmed, the optional whitespace around an HTTP field value.
std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Returns -1 for any non-hex character, which request_path treats as a malformed escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether the start tag's attributes (between "<script" and its ">") name a `src`.
bool has_src_attribute(std::string_view attributes) {
  std::size_t i = 0;
  while (i < attributes.size()) {
    while (i < attributes.size() && (is_space(attributes[i]) || attributes[i] == '/')) ++i;
    const std::size_t name_start = i;
    while (i < attributes.size() && !is_space(attributes[i]) && attributes[i] != '=' &&
           attributes[i] != '/') {
      ++i;
    }
    const std::string_view name = attributes.substr(name_start, i - name_start);
    // The length check makes the match exact, so "srcset" or "data-src" do not count as src.
    if (name.size() == 3 && starts_with_ignoring_case(name, 0, "src")) return true;
    while (i < attributes.size() && is_space(attributes[i])) ++i;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && is_space(attributes[i])) ++i;
      // A quoted value is skipped up to its matching quote; an unclosed quote consumes the rest of
      // the attributes.
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        const std::size_t close = attributes.find(attributes[i], i + 1);
        i = close == std::string_view::npos ? attributes.size() : close + 1;
      } else {
        while (i < attributes.size() && !is_space(attributes[i])) ++i;
      }
    }
    // Ensures progress: if an iteration consumed no character, one is skipped so the loop cannot
    // spin.
    if (name.empty() && i == name_start) ++i;
  }
  return false;
}

// End of a start tag (the index of its ">"), skipping quoted attribute values.
std::size_t tag_end(std::string_view html, std::size_t from) {
  // A ">" inside a quoted attribute value does not end the tag; an unclosed quote yields npos.
  char quote = 0;
  for (std::size_t i = from; i < html.size(); ++i) {
    const char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

// Exact comparison against names that parse_request_head lower-cased, so a lower-case name is
// needed; with duplicate fields the first wins, and the pointer lives as long as the request.
const std::string* Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::optional<Request> parse_request_head(std::string_view head) {
  // Without a CRLF the whole head is taken as the request line and there are no fields.
  const std::size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  Request request;
  const std::size_t sp1 = line.find(' ');
  const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are required: "GET /a HTTP/1.1" parses, while "GET /a b HTTP/1.1" or "GET
  // /a" returns nothing.
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  request.method = line.substr(0, sp1);
  request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  request.version = line.substr(sp2 + 1);
  if (request.method.empty() || request.target.empty() || request.version.substr(0, 5) != "HTTP/") {
    return std::nullopt;
  }
  std::string_view rest = line_end == std::string_view::npos ? "" : head.substr(line_end + 2);
  // Each field splits on its first colon; a field with no colon or an empty name, including an
  // empty line inside the head, rejects the whole head. Names are lower-cased, values trimmed, and
  // duplicates kept in order.
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string name(field.substr(0, colon));
    for (char& c : name) c = lower(c);
    request.headers.emplace_back(std::move(name), std::string(trim_ows(field.substr(colon + 1))));
  }
  return request;
}

std::optional<std::string> request_path(std::string_view target) {
  // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the path.
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target.front() != '/') return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') {
      path += target[i];
      continue;
    }
    // Fewer than two characters after "%" is malformed, e.g. "/a%2" returns nothing.
    if (i + 2 >= target.size()) return std::nullopt;
    const int hi = hex_value(target[i + 1]);
    const int lo = hex_value(target[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // E.g. "%2F" gives 2 * 16 + 15 = 47, a "/", so "/a%2Fb" decodes to "/a/b" and resolve_path
    // sees two segments.
    const char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0') return std::nullopt;
    path += c;
    i += 2;
  }
  return path;
}

Resolved resolve_path(const std::filesystem::path& root, std::string_view path) {
  namespace fs = std::filesystem;
  std::string relative;
  std::size_t i = 0;
  // The "<=" lets the text after the last slash count as a segment; "/a//b/" gives segments "",
  // "a", "", "b", "" and so relative "a/b".
  while (i <= path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(i, end - i);
    i = end + 1;
    if (segment.empty() || segment == ".") continue;
    // Rejected before the disk is touched, whether or not such a file exists.
    if (segment == ".." || segment.find('\\') != std::string_view::npos) {
      return {Resolved::Kind::Forbidden, {}, false};
    }
    if (!relative.empty()) relative += '/';
    relative += segment;
  }

  std::vector<std::string> candidates;
  // For "docs" the candidates are "docs", "docs.html", "docs/index.html", then "index.html"; an
  // empty path tries only the root "index.html".
  if (!relative.empty()) {
    candidates = {relative, relative + ".html", relative + "/index.html"};
  }
  candidates.push_back("index.html");

  // The trailing slash keeps a sibling such as "/srv/web2" from passing as inside root "/srv/web";
  // this comparison relies on root being canonical.
  const std::string root_prefix = root.string() + "/";
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const fs::path file = root / candidates[k];
    std::error_code ec;
    // Directories and lookup errors both count as absent and the next candidate is tried.
    if (!fs::is_regular_file(file, ec)) continue;
    const fs::path real = fs::canonical(file, ec);
    if (ec) continue;
    // A file whose real location lies outside the root forbids the request rather than falling
    // through to the next candidate.
    if (real.string().compare(0, root_prefix.size(), root_prefix) != 0) {
      return {Resolved::Kind::Forbidden, {}, false};
    }
    // Fallback only when the root "index.html" answered a non-empty path other than "index.html"
    // itself.
    const bool fallback =
        k + 1 == candidates.size() && !relative.empty() && relative != "index.html";
    return {Resolved::Kind::Found, real, fallback};
  }
  return {Resolved::Kind::Missing, {}, false};
}

std::string_view media_type(std::string_view file_name) {
  struct Entry {
    std::string_view extension;
    std::string_view type;
  };
  // The declared size must equal the number of rows below or the array will not compile.
  static constexpr std::array<Entry, 22> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".fountain", "text/plain; charset=utf-8"},
      {".xml", "application/xml"},
      {".pdf", "application/pdf"},
  }};
  for (const auto& entry : kTypes) {
    // The first matching extension wins, without case; the name must be longer than the extension,
    // so a file named just ".html" is served as octet-stream.
    if (file_name.size() > entry.extension.size() &&
        starts_with_ignoring_case(file_name, file_name.size() - entry.extension.size(),
                                  entry.extension)) {
      return entry.type;
    }
  }
  return "application/octet-stream";
}

std::vector<std::string> inline_script_digests(std::string_view html) {
  std::vector<std::string> digests;
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t comment = html.find("<!--", i);
    const std::size_t open = find_ignoring_case(html, "<script", i);
    if (open == std::string_view::npos) break;
    // A comment before the next script is skipped whole, so a commented-out script is not hashed;
    // an unclosed comment ends the scan.
    if (comment != std::string_view::npos && comment < open) {
      const std::size_t close = html.find("-->", comment + 4);
      if (close == std::string_view::npos) break;
      i = close + 3;
      continue;
    }
    // 7 is the length of "<script".
    const std::size_t after_name = open + 7;
    // "<scripts" or "<script-x" is not a script tag; the scan resumes after the name.
    if (after_name < html.size() && !is_space(html[after_name]) && html[after_name] != '>' &&
        html[after_name] != '/') {
      i = after_name;
      continue;
    }
    const std::size_t end = tag_end(html, after_name);
    if (end == std::string_view::npos) break;
    const std::size_t close = find_ignoring_case(html, "</script", end + 1);
    // With no "</script" the content runs to the end of the document.
    const std::size_t content_end = close == std::string_view::npos ? html.size() : close;
    if (!has_src_attribute(html.substr(after_name, end - after_name))) {
      // Hashes the exact bytes between ">" and "</script" without trimming, since the browser
      // hashes the content as written.
      const auto digest = sha256(html.substr(end + 1, content_end - end - 1));
      digests.push_back(
          "'sha256-" +
          base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) +
          "'");
    }
    // Resumes at the closing tag so a later script is found after this one.
    i = content_end;
  }
  return digests;
}

std::string content_security_policy(std::string_view html, std::string_view service_origin) {
  // 'wasm-unsafe-eval' allows WebAssembly compilation; inline scripts run only through the hashes
  // appended next.
  std::string policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
  for (const auto& digest : inline_script_digests(html)) {
    policy += ' ';
    policy += digest;
  }
  policy += "; style-src 'self' 'unsafe-inline'; connect-src 'self'";
  // The service origin, when given, is the one place besides the page's own origin that the page
  // may connect to.
  if (!service_origin.empty()) {
    policy += ' ';
    policy += service_origin;
  }
  policy += "; img-src 'self' data:";
  return policy;
}

bool is_loopback_host(std::string_view host) {
  std::string_view name = host;
  // A bracketed IPv6 host counts only as "[::1]", with or without ":port"; anything else after "]"
  // rejects it.
  if (!name.empty() && name.front() == '[') {
    const std::size_t close = name.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = name.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    name = name.substr(1, close - 1);
    return name == "::1";
  }
  name = name.substr(0, name.find(':'));
  std::string lowered;
  for (char c : name) lowered += lower(c);
  if (lowered == "localhost" || lowered.ends_with(".localhost")) return true;
  return lowered.starts_with("127.") &&
         lowered.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace fennel::cli
