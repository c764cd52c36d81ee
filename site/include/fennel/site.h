#pragma once

// How the page's files are served, the same in both hosts (`fennel serve` and the desktop window):
// which file answers a path, its media type, how long a browser may keep it, and the content
// security policy of an HTML document with the digests of its inline scripts.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fennel::site {

// The files that may answer a request path, in order, as site paths without the leading slash:
// the path itself, the path with ".html", the path's "index.html", and last "index.html" (the
// single-page fallback) unless the path is one a document never navigates to. Empty for a path
// that no file may answer (a ".." segment, or a segment beginning with a dot).
struct Lookup {
  std::vector<std::string> names;
  bool fallback = false;  // names.back() is the single-page fallback
};
Lookup lookup(std::string_view request_path);

std::string_view media_type(std::string_view name);

// "Cache-Control" for a served file. Files under "/assets/" carry a content hash in their name
// and never change; everything else (the shell, the service worker, the manifest, icons) must
// be revalidated, so a new release reaches the page on its next load.
std::string_view cache_control(std::string_view name);
bool is_immutable(std::string_view name);

// The texts of an HTML document's inline scripts (those without a src attribute), exactly as a
// browser hashes them: everything between the start tag's end and the next "</script". Scripts
// inside comments are not scripts.
std::vector<std::string> inline_scripts(std::string_view html);

// The policy source of one inline script, "'sha256-…'".
std::string script_digest(std::string_view script);
std::vector<std::string> inline_script_digests(std::string_view html);

std::string content_security_policy(std::string_view service_origin,
                                    std::span<const std::string> inline_digests);

// A strong validator for a file's bytes, quoted as an ETag.
std::string entity_tag(std::string_view bytes);

}  // namespace fennel::site
