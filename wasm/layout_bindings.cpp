// The layout module's entry points. The page creates one engine from the three font
// files and keeps the returned handle; every other call names that engine.
//
// Text arguments are NUL-terminated UTF-8 (element lists and options in the page's JSON
// shapes). Every answer is a block from malloc: a 32-bit little-endian byte count
// followed by that many bytes (JSON text, or the PDF file). The caller frees it.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fennel/engine.h"
#include "fennel/json_shapes.h"
#include "fennel/pdf.h"

namespace fennel {
namespace {

using Json = nlohmann::ordered_json;

std::uint8_t* block(std::string_view bytes) {
  auto* out = static_cast<std::uint8_t*>(std::malloc(4 + bytes.size()));
  if (out == nullptr) return nullptr;
  auto size = static_cast<std::uint32_t>(bytes.size());
  std::memcpy(out, &size, 4);  // WebAssembly is little-endian
  std::memcpy(out + 4, bytes.data(), bytes.size());
  return out;
}

Json parse(const char* text) {
  Json value = Json::parse(std::string_view(text), nullptr, false);
  return value.is_discarded() ? Json::object() : value;
}

// Only a literal true turns an option on; the page's options are loosely typed.
bool is_true(const Json& options, const char* key) {
  auto it = options.is_object() ? options.find(key) : options.end();
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace
}  // namespace fennel

extern "C" {

// Fonts in the order latin, Malayalam, Tamil. Answers the engine's handle in the block
// as a decimal number, or the reason it could not be made ("could not load ...").
std::uint8_t* fennel_layout_create(const char* latin, std::uint32_t latin_size, const char* ml,
                                   std::uint32_t ml_size, const char* ta, std::uint32_t ta_size) {
  using namespace fennel;
  const std::string_view files[kFontCount] = {{latin, latin_size}, {ml, ml_size}, {ta, ta_size}};
  EngineOrError created = create_engine([&](std::string_view name) -> std::optional<std::string> {
    for (FontKey key : kFontKeys) {
      if (font_file_name(key) == name) return std::string(files[static_cast<std::size_t>(key)]);
    }
    return std::nullopt;
  });
  if (!created.engine) return block(dump(Json{{"error", created.error}}));
  auto handle = reinterpret_cast<std::uintptr_t>(created.engine.release());
  return block(dump(Json{{"engine", handle}}));
}

void fennel_layout_destroy(fennel::Engine* engine) {
  delete engine;
}

// Options: {"numbers": true} turns scene numbering on. Answers the layout result.
std::uint8_t* fennel_layout_layout(fennel::Engine* engine, const char* elements,
                                   const char* options) {
  using namespace fennel;
  LayoutResult result = engine->layout(read_element_list_json(elements),
                                       LayoutOptions{is_true(parse(options), "numbers")});
  return block(layout_to_json(result));
}

// The same layout reduced to what the editor takes from it after every pause in typing:
// {"pages":[{"number":1,"firstElement":0},...],"pageOf":[...],"eighths":[...]}, the last
// being each scene's printed length in eighths of a page. The full result carries
// every glyph (megabytes for a feature script), too much to cross into the page each time.
std::uint8_t* fennel_layout_paginate(fennel::Engine* engine, const char* elements,
                                     const char* options) {
  using namespace fennel;
  const ElementList list = read_element_list_json(elements);
  LayoutResult result = engine->layout(list, LayoutOptions{is_true(parse(options), "numbers")});
  std::string out = "{\"pages\":[";
  for (std::size_t i = 0; i < result.pages.size(); ++i) {
    const Page& page = result.pages[i];
    if (i > 0) out += ',';
    out += "{\"number\":" + std::to_string(page.number) + ",\"firstElement\":";
    out += page.first_element ? std::to_string(*page.first_element) : "null";
    out += '}';
  }
  out += "],\"pageOf\":[";
  for (std::size_t i = 0; i < result.page_of.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(result.page_of[i]);
  }
  out += "],\"eighths\":[";
  const std::vector<int> eighths = scene_eighths(list, result);
  for (std::size_t i = 0; i < eighths.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(eighths[i]);
  }
  out += "]}";
  return block(out);
}

// Options: title, titlePage, numbers, compress (only false turns compression off).
// Answers the PDF file.
std::uint8_t* fennel_layout_pdf(fennel::Engine* engine, const char* elements, const char* options) {
  using namespace fennel;
  Json json = parse(options);
  PdfOptions pdf_options;
  if (json.is_object()) {
    if (auto it = json.find("title"); it != json.end() && it->is_string()) {
      pdf_options.title = it->get<std::string>();
    }
    if (auto it = json.find("titlePage"); it != json.end()) {
      pdf_options.title_page = read_title_page_json(dump(*it));
    }
    if (auto it = json.find("compress"); it != json.end() && it->is_boolean()) {
      pdf_options.compress = it->get<bool>();
    }
  }
  pdf_options.numbers = is_true(json, "numbers");
  return block(make_pdf(*engine, read_element_list_json(elements), pdf_options));
}

// Answers the names of the scripts met without a font, as a JSON array.
std::uint8_t* fennel_layout_missing_scripts(fennel::Engine* engine) {
  using namespace fennel;
  Json names = Json::array();
  for (const std::string& name : engine->missing_scripts()) names.push_back(name);
  return block(dump(names));
}

}  // extern "C"
