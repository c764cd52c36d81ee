#pragma once

// The page's files as the host serves them: a table of Brotli-compressed entries built with the
// executable, looked up with the single-page fallback and served with the content security policy.

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
};

// The table compiled into the desktop executable (generated at build time).
const AssetTable& embedded_assets();

// Answers a request path from `table`: the path, path + ".html", path + "/index.html", then
// "index.html". Nothing when even that is missing or an entry does not decompress.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       std::string_view service_origin, std::ostream& log);

std::string content_type_for(std::string_view name);

std::string content_security_policy(std::string_view service_origin,
                                    const std::vector<std::string_view>& inline_digests);

// The texts of an HTML document's inline scripts (those without a src attribute), exactly as a
// browser hashes them for the content security policy: everything between the start tag's end
// and the next "</script".
std::vector<std::string> inline_scripts(std::string_view html);

std::optional<std::string> decompress_brotli(std::span<const unsigned char> compressed);

}  // namespace fennel
