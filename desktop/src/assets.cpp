#include "fennel/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "fennel/site.h"

namespace fennel {
namespace {

const EmbeddedAsset* find_asset(const AssetTable& table, std::string_view name) {
  const auto it = std::find_if(table.assets.begin(), table.assets.end(), [&](const auto& asset) {
    return asset.path.size() == name.size() + 1 && asset.path.substr(1) == name;
  });
  return it == table.assets.end() ? nullptr : &*it;
}

}  // namespace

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

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path,
                                       std::string_view service_origin, std::ostream& log) {
  const site::Lookup lookup = site::lookup(request_path);
  const EmbeddedAsset* asset = nullptr;
  std::string name;
  for (std::size_t i = 0; i < lookup.names.size() && asset == nullptr; ++i) {
    name = lookup.names[i];
    asset = find_asset(table, name);
    if (asset != nullptr && lookup.fallback && i + 1 == lookup.names.size()) {
      log << "asset `" << lookup.names.front() << "` not found; fallback to index.html\n";
    }
  }
  if (asset == nullptr) return std::nullopt;

  std::optional<std::string> body = decompress_brotli({asset->data, asset->size});
  if (!body) return std::nullopt;
  ServedAsset served{name,
                     std::string(site::media_type(name)),
                     std::move(*body),
                     {},
                     std::string(site::cache_control(name))};
  if (served.content_type.starts_with("text/html")) {
    std::vector<std::string> digests;
    for (const InlineScriptDigest& digest : table.digests) {
      if (digest.path == asset->path) digests.emplace_back(digest.source);
    }
    served.content_security_policy = site::content_security_policy(service_origin, digests);
  }
  return served;
}

}  // namespace fennel
