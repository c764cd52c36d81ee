#pragma once

// The page's files as the host serves them: a table of Brotli-compressed entries built with the
// executable, looked up with the single-page fallback and served with the content security policy.

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace fennel {

struct EmbeddedAsset {
  std::string_view path;  // site path, beginning with a slash
  const unsigned char* data;
  std::size_t size;
};

// The CSP source of one inline script of an HTML entry, e.g. 'sha256-…'.
struct InlineScriptDigest {
  std::string_view path;
  std::string_view source;
};

struct AssetTable {
  std::span<const EmbeddedAsset> assets;
  std::span<const InlineScriptDigest> digests;
};

struct ServedAsset {
  std::string name;  // the entry found, without its leading slash
  std::string content_type;
  std::string body;
  std::string content_security_policy;  // HTML only
  std::string cache_control;
};

// The table compiled into the desktop executable (generated at build time).
const AssetTable& embedded_assets();

// Answers a request path from `table` by the site's lookup (the path, path + ".html",
// path + "/index.html", then "index.html" for a page address). Nothing for a path no entry
// answers, or an entry that does not decompress.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       std::string_view service_origin, std::ostream& log);

std::optional<std::string> decompress_brotli(std::span<const unsigned char> compressed);

}  // namespace fennel
