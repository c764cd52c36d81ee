#include "fennel/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace fennel {
namespace {

const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view name) {
  const auto it = std::find_if(table.assets.begin(), table.assets.end(), [&](const auto& asset) {
    return asset.path.size() == name.size() + 1 && asset.path.substr(1) == name;
  });
  return it == table.assets.end() ? nullptr : &*it;
}

std::string_view extension_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot + 1);
}

}  // namespace

std::string content_type_for(std::string_view name) {
  struct Type {
    std::string_view extension;
    std::string_view media_type;
  };
  static constexpr std::array<Type, 18> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"wasm", "application/wasm"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"png", "image/png"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"txt", "text/plain; charset=utf-8"},
      {"fountain", "text/plain; charset=utf-8"},
      {"webp", "image/webp"},
  }};
  std::string extension(extension_of(name));
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  for (const Type& type : kTypes) {
    if (type.extension == extension) return std::string(type.media_type);
  }
  return "application/octet-stream";
}

std::string content_security_policy(std::string_view service_origin,
                                    const std::vector<std::string_view>& inline_digests) {
  std::string script_src = "script-src 'self' 'wasm-unsafe-eval'";
  for (const std::string_view digest : inline_digests) {
    script_src += ' ';
    script_src += digest;
  }
  std::string connect_src = "connect-src 'self'";
  if (!service_origin.empty()) {
    connect_src += ' ';
    connect_src += service_origin;
  }
  return "default-src 'self'; " + script_src + "; style-src 'self' 'unsafe-inline'; " +
         connect_src + "; img-src 'self' data:";
}

std::optional<std::string> decompress_brotli(std::span<const unsigned char> compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<std::uint8_t, 65536> buffer{};
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> scripts;
  std::string folded(html);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = 0;
  while ((at = folded.find("<script", at)) != std::string::npos) {
    std::size_t i = at + 7;
    if (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '>' &&
        html[i] != '/') {
      at = i;
      continue;
    }
    bool has_src = false;
    while (i < html.size() && html[i] != '>') {
      if (std::isspace(static_cast<unsigned char>(html[i])) || html[i] == '/') {
        ++i;
        continue;
      }
      const std::size_t name_start = i;
      while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) &&
             html[i] != '=' && html[i] != '>' && html[i] != '/') {
        ++i;
      }
      if (folded.compare(name_start, i - name_start, "src") == 0) has_src = true;
      while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
      if (i < html.size() && html[i] == '=') {
        ++i;
        while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
        if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
          const std::size_t close = html.find(html[i], i + 1);
          i = close == std::string::npos ? html.size() : close + 1;
        } else {
          while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) &&
                 html[i] != '>') {
            ++i;
          }
        }
      }
    }
    if (i >= html.size()) break;
    const std::size_t body = i + 1;
    const std::size_t end = folded.find("</script", body);
    if (end == std::string::npos) break;
    if (!has_src) scripts.emplace_back(html.substr(body, end - body));
    at = end + 8;
  }
  return scripts;
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       std::string_view service_origin, std::ostream& log) {
  std::string path(request_path);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";

  const EmbeddedAsset* asset = nullptr;
  std::string name;
  for (std::string candidate : {path, path + ".html", path + "/index.html"}) {
    if ((asset = find_asset(table, candidate)) != nullptr) {
      name = std::move(candidate);
      break;
    }
  }
  if (asset == nullptr) {
    log << "asset `" << path << "` not found; fallback to index.html\n";
    name = "index.html";
    asset = find_asset(table, name);
    if (asset == nullptr) return std::nullopt;
  }

  std::optional<std::string> body = decompress_brotli({asset->data, asset->size});
  if (!body) return std::nullopt;
  ServedAsset served{name, content_type_for(name), std::move(*body), {}};
  if (extension_of(name) == "html") {
    std::vector<std::string_view> digests;
    for (const InlineScriptDigest& digest : table.digests) {
      if (digest.path == asset->path) digests.push_back(digest.source);
    }
    served.content_security_policy = content_security_policy(service_origin, digests);
  }
  return served;
}

}  // namespace fennel
