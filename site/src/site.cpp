#include "fennel/site.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace fennel::site {
namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string folded(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

std::string extension_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return folded(name.substr(dot + 1));
}

struct Type {
  std::string_view extension;
  std::string_view media_type;
  bool subresource;  // loaded by a document, never navigated to
};

constexpr std::array<Type, 21> kTypes{{
    {"html", "text/html; charset=utf-8", false},
    {"js", "text/javascript; charset=utf-8", true},
    {"mjs", "text/javascript; charset=utf-8", true},
    {"css", "text/css; charset=utf-8", true},
    {"json", "application/json", true},
    {"map", "application/json", true},
    {"webmanifest", "application/manifest+json", true},
    {"wasm", "application/wasm", true},
    {"woff2", "font/woff2", true},
    {"woff", "font/woff", true},
    {"ttf", "font/ttf", true},
    {"otf", "font/otf", true},
    {"png", "image/png", true},
    {"svg", "image/svg+xml", true},
    {"ico", "image/x-icon", true},
    {"webp", "image/webp", true},
    {"jpg", "image/jpeg", true},
    {"txt", "text/plain; charset=utf-8", false},
    {"fountain", "text/plain; charset=utf-8", false},
    {"xml", "application/xml", false},
    {"pdf", "application/pdf", false},
}};

const Type* type_of(std::string_view name) {
  const std::string extension = extension_of(name);
  for (const Type& type : kTypes) {
    if (type.extension == extension) return &type;
  }
  return nullptr;
}

// Folders whose files a document only ever loads; a miss there is a miss, never the shell.
constexpr std::array<std::string_view, 4> kSubresourceFolders = {"assets/", "icons/", "fonts/",
                                                                 "api/"};

std::string base64(const unsigned char* bytes, std::size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::array<unsigned char, 32> sha256(std::string_view bytes) {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
  return digest;
}

// End of a start tag (the index of its ">"), skipping quoted attribute values; `has_src` tells
// whether one of its attributes is named src.
std::size_t start_tag_end(std::string_view html, std::size_t i, bool& has_src) {
  has_src = false;
  while (i < html.size() && html[i] != '>') {
    if (is_space(html[i]) || html[i] == '/') {
      ++i;
      continue;
    }
    const std::size_t name_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' &&
           html[i] != '/') {
      ++i;
    }
    if (folded(html.substr(name_start, i - name_start)) == "src") has_src = true;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const std::size_t close = html.find(html[i], i + 1);
        i = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
      }
    }
  }
  return i < html.size() ? i : std::string_view::npos;
}

}  // namespace

Lookup lookup(std::string_view request_path) {
  std::string relative;
  std::size_t i = 0;
  while (i <= request_path.size()) {
    std::size_t end = request_path.find('/', i);
    if (end == std::string_view::npos) end = request_path.size();
    const std::string_view segment = request_path.substr(i, end - i);
    i = end + 1;
    if (segment.empty()) continue;
    // Dotfiles (and "." and "..") are never served: they are build leftovers or secrets.
    if (segment.front() == '.' || segment.find('\\') != std::string_view::npos) return {};
    if (!relative.empty()) relative += '/';
    relative += segment;
  }
  if (relative.empty()) return {{"index.html"}, false};

  Lookup result{{relative, relative + ".html", relative + "/index.html"}, false};
  const bool in_subresource_folder =
      std::any_of(kSubresourceFolders.begin(), kSubresourceFolders.end(),
                  [&](std::string_view folder) { return relative.starts_with(folder); });
  const Type* type = type_of(relative);
  if (!in_subresource_folder && (type == nullptr || !type->subresource)) {
    result.names.emplace_back("index.html");
    result.fallback = true;
  }
  return result;
}

std::string_view media_type(std::string_view name) {
  const Type* type = type_of(name);
  return type != nullptr ? type->media_type : "application/octet-stream";
}

bool is_immutable(std::string_view name) {
  if (name.starts_with('/')) name.remove_prefix(1);
  return name.starts_with("assets/");
}

std::string_view cache_control(std::string_view name) {
  return is_immutable(name) ? "public, max-age=31536000, immutable" : "no-cache";
}

std::vector<std::string> inline_scripts(std::string_view html) {
  const std::string lowered = folded(html);
  std::vector<std::string> scripts;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = lowered.find("<script", at);
    if (open == std::string::npos) break;
    const std::size_t comment = lowered.find("<!--", at);
    if (comment < open) {
      const std::size_t close = lowered.find("-->", comment + 4);
      if (close == std::string::npos) break;
      at = close + 3;
      continue;
    }
    const std::size_t after_name = open + 7;
    if (after_name < html.size() && !is_space(html[after_name]) && html[after_name] != '>' &&
        html[after_name] != '/') {
      at = after_name;
      continue;
    }
    bool has_src = false;
    const std::size_t tag_end = start_tag_end(html, after_name, has_src);
    if (tag_end == std::string_view::npos) break;
    const std::size_t end = lowered.find("</script", tag_end + 1);
    if (end == std::string::npos) break;
    if (!has_src) scripts.emplace_back(html.substr(tag_end + 1, end - tag_end - 1));
    at = end + 8;
  }
  return scripts;
}

std::string script_digest(std::string_view script) {
  const auto digest = sha256(script);
  return "'sha256-" + base64(digest.data(), digest.size()) + "'";
}

std::vector<std::string> inline_script_digests(std::string_view html) {
  std::vector<std::string> digests;
  for (const std::string& script : inline_scripts(html)) digests.push_back(script_digest(script));
  return digests;
}

std::string content_security_policy(std::string_view service_origin,
                                    std::span<const std::string> inline_digests) {
  std::string policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
  for (const std::string& digest : inline_digests) {
    policy += ' ';
    policy += digest;
  }
  policy += "; style-src 'self' 'unsafe-inline'; connect-src 'self'";
  if (!service_origin.empty()) {
    policy += ' ';
    policy += service_origin;
  }
  // Nobody may frame the application (clickjacking), nor move its relative URLs elsewhere.
  policy += "; img-src 'self' data:; frame-ancestors 'none'; base-uri 'none'";
  return policy;
}

std::string entity_tag(std::string_view bytes) {
  const auto digest = sha256(bytes);
  std::string tag = base64(digest.data(), 18);  // 144 bits: a collision is not a concern
  std::replace(tag.begin(), tag.end(), '/', '_');
  std::replace(tag.begin(), tag.end(), '+', '-');
  return "\"" + tag + "\"";
}

}  // namespace fennel::site
