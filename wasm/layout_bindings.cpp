// The layout module's entry points (declared in layout_entry_points.h). The page creates
// one engine from the three font files it always needs and keeps the returned handle;
// every other call names that handle. Element lists and options arrive in the page's
// JSON shapes.
//
// The other fonts are fetched by the page only when a script needs them: layout,
// paginate and pdf answer an empty block when the text needs fonts the engine has not
// been given yet; fennel_layout_fonts_wanted names their files, the page hands each in
// with fennel_layout_add_font (or reports it unavailable) and asks again.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fennel/engine.h"
#include "fennel/json_shapes.h"
#include "fennel/pdf.h"
#include "layout_entry_points.h"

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

// "a4" picks A4; anything else, or nothing, is US Letter.
Paper paper_of(const Json& options) {
  auto it = options.is_object() ? options.find("paper") : options.end();
  if (it == options.end() || !it->is_string()) return Paper::Letter;
  return paper_from_key(it->get<std::string>()).value_or(Paper::Letter);
}

LayoutOptions layout_options(const char* options) {
  const Json json = parse(options);
  return LayoutOptions{is_true(json, "numbers"), paper_of(json)};
}

}  // namespace

struct Handle {
  std::unique_ptr<Engine> engine;
  std::vector<FontKey> wanted;  // by the last call that answered an empty block
};

namespace {

// Whether the call must wait for fonts; the handle remembers which.
bool waits_for_fonts(Handle& handle, const ElementList& elements, std::string_view title = {},
                     const std::optional<TitlePage>& page = {}) {
  handle.wanted = handle.engine->fonts_wanted(elements, title, page);
  return !handle.wanted.empty();
}

}  // namespace
}  // namespace fennel

// Each definition below must match its declaration here, or the build fails.
#define FENNEL_DECLARE_ENTRY_POINT(result, name, parameters) result fennel_layout_##name parameters;
extern "C" {
FENNEL_LAYOUT_ENTRY_POINTS(FENNEL_DECLARE_ENTRY_POINT)
}
#undef FENNEL_DECLARE_ENTRY_POINT

extern "C" {

// Fonts in the order latin, Malayalam, Tamil. Answers the engine's handle in the block
// as a decimal number, or the reason it could not be made ("could not load ...").
std::uint8_t* fennel_layout_create(const char* latin, std::uint32_t latin_size, const char* ml,
                                   std::uint32_t ml_size, const char* ta, std::uint32_t ta_size) {
  using namespace fennel;
  const std::pair<FontKey, std::string_view> files[] = {{FontKey::Latin, {latin, latin_size}},
                                                        {FontKey::Malayalam, {ml, ml_size}},
                                                        {FontKey::Tamil, {ta, ta_size}}};
  EngineOrError created = create_engine(
      [&files](std::string_view name) -> std::optional<std::string> {
        for (const auto& [key, bytes] : files) {
          if (font_file_name(key) == name) return std::string(bytes);
        }
        return std::nullopt;
      },
      FontsOnDemand::HandedIn);
  if (!created.engine) return block(dump(Json{{"error", created.error}}));
  auto handle = reinterpret_cast<std::uintptr_t>(new Handle{std::move(created.engine), {}});
  return block(dump(Json{{"engine", handle}}));
}

void fennel_layout_destroy(fennel::Handle* handle) {
  delete handle;
}

// The files of the fonts the last empty answer waited for, as a JSON array.
std::uint8_t* fennel_layout_fonts_wanted(fennel::Handle* handle) {
  using namespace fennel;
  Json names = Json::array();
  for (FontKey key : handle->wanted) names.push_back(font_file_name(key));
  return block(dump(names));
}

// Hands in a font file by name; a size of 0 (or bytes that hold no font) leaves its
// script drawn as empty boxes. A name the engine does not carry is ignored.
void fennel_layout_add_font(fennel::Handle* handle, const char* name, const char* bytes,
                            std::uint32_t size) {
  using namespace fennel;
  const std::optional<FontKey> key = font_key_from_file(name);
  if (!key) return;
  handle->engine->add_font(
      *key, size == 0 ? std::nullopt : std::optional<std::string>(std::in_place, bytes, size));
}

// Options: {"numbers": true} turns scene numbering on, {"paper": "a4"} lays out on A4.
// Answers the layout result.
std::uint8_t* fennel_layout_layout(fennel::Handle* handle, const char* elements,
                                   const char* options) {
  using namespace fennel;
  const ElementList list = read_element_list_json(elements);
  if (waits_for_fonts(*handle, list)) return block({});
  return block(layout_to_json(handle->engine->layout(list, layout_options(options))));
}

// The same layout reduced to what the editor takes from it after every pause in typing:
// {"pages":[{"number":1,"firstElement":0},...],"pageOf":[...],"eighths":[...]}, the last
// being each scene's printed length in eighths of a page. The full result carries
// every glyph (megabytes for a feature script), too much to cross into the page each time.
std::uint8_t* fennel_layout_paginate(fennel::Handle* handle, const char* elements,
                                     const char* options) {
  using namespace fennel;
  const ElementList list = read_element_list_json(elements);
  if (waits_for_fonts(*handle, list)) return block({});
  LayoutResult result = handle->engine->layout(list, layout_options(options));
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

#ifdef __EMSCRIPTEN__
// The worker hands the page each page number as it is laid out, while the PDF is still being made.
EM_JS(void, fennel_pdf_page_laid_out, (int page), {
  if (Module['onPdfPage']) Module['onPdfPage'](page);
});
#endif

// Options: title, titlePage, numbers, paper, compress (only false turns compression off).
// Answers the PDF file; each script page laid out on the way is told to the module's onPdfPage.
std::uint8_t* fennel_layout_pdf(fennel::Handle* handle, const char* elements, const char* options) {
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
  pdf_options.paper = paper_of(json);
  const ElementList list = read_element_list_json(elements);
  if (waits_for_fonts(*handle, list, pdf_options.title, pdf_options.title_page)) return block({});
#ifdef __EMSCRIPTEN__
  pdf_options.on_page = [](int page) { fennel_pdf_page_laid_out(page); };
#endif
  return block(make_pdf(*handle->engine, list, pdf_options));
}

// Answers the names of the scripts met without a font, as a JSON array.
std::uint8_t* fennel_layout_missing_scripts(fennel::Handle* handle) {
  using namespace fennel;
  Json names = Json::array();
  for (const std::string& name : handle->engine->missing_scripts()) names.push_back(name);
  return block(dump(names));
}

}  // extern "C"
