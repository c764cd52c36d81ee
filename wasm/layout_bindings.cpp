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
#include "fennel/json_writer.h"
#include "fennel/pdf.h"
#include "fennel/result.h"
#include "fennel/revisions.h"
#include "layout_entry_points.h"

namespace fennel {
namespace {

using Json = nlohmann::ordered_json;

// Every answer crosses as one block: its size as a 32-bit number, then its bytes. A reply
// is JSON text or the PDF; an empty block says the call waits for fonts; null says the
// block itself could not be had (out of memory), the one failure no reply can carry.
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

// The answer of a call that must wait for the fonts fennel_layout_fonts_wanted names.
std::uint8_t* waiting_for_fonts() {
  return block({});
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

// The script's own fields ride in the options: its revision sets ("revisionSets"), the
// marks to print ("revisions": "current", "all" or "none"), "sceneNumbersLocked" and
// "lockedPages".
Script script_fields(const Json& json) {
  Script script;
  if (!json.is_object()) return script;
  if (auto it = json.find("revisionSets"); it != json.end()) {
    script.revisions = read_revisions_json(dump(*it));
  }
  script.scene_numbers_locked = is_true(json, "sceneNumbersLocked");
  if (auto it = json.find("lockedPages"); it != json.end()) {
    script.locked_pages = read_locked_pages_json(dump(*it));
  }
  return script;
}

RevisionChoice choice_of(const Json& json) {
  auto it = json.is_object() ? json.find("revisions") : json.end();
  if (it == json.end() || !it->is_string()) return RevisionChoice::Current;
  return revision_choice_from(it->get<std::string>()).value_or(RevisionChoice::Current);
}

// The elements as they lay out, and the options: with the scene numbers locked, new scenes
// take their lettered numbers.
struct LayoutCall {
  Script script;
  LayoutOptions options;
};

LayoutCall layout_call(ElementListReader& reader, const char* elements, const char* options) {
  const Json json = parse(options);
  LayoutCall call{script_fields(json), {}};
  call.script.elements = reader.read(elements);
  call.options = script_layout_options(
      call.script, LayoutOptions{is_true(json, "numbers"), paper_of(json)}, choice_of(json));
  if (call.script.scene_numbers_locked) {
    call.script.elements = number_new_scenes(std::move(call.script.elements));
  }
  return call;
}

}  // namespace

struct Handle {
  std::unique_ptr<Engine> engine;
  std::vector<FontKey> wanted;  // by the last call that answered an empty block
  // Every call brings the whole element list; the last one read is kept for the next.
  ElementListReader elements;
  // The last PDF made and the request it answered, word for word: a file is a function of
  // its request and the fonts, so exporting an unchanged script again answers it at once.
  std::string pdf_elements;
  std::string pdf_options;
  std::string pdf;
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

// `fonts` holds the font files an engine is made with, one after another, each as its file
// name, a NUL, its size as a 32-bit little-endian number and its bytes. Answers the engine's
// handle in the block as a decimal number, or the reason it could not be made ("could not
// load ..."). A file the engine loads only on demand is handed in at once.
std::uint8_t* fennel_layout_create(const char* fonts, std::uint32_t fonts_size) {
  using namespace fennel;
  std::vector<std::pair<std::string_view, std::string_view>> files;
  for (std::string_view rest(fonts, fonts_size); !rest.empty();) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos || rest.size() - end - 1 < 4) break;
    const std::string_view name = rest.substr(0, end);
    const auto* size_bytes = reinterpret_cast<const unsigned char*>(rest.data() + end + 1);
    const std::uint32_t size = size_bytes[0] | (size_bytes[1] << 8) | (size_bytes[2] << 16) |
                               (static_cast<std::uint32_t>(size_bytes[3]) << 24);
    rest.remove_prefix(end + 5);
    if (size > rest.size()) break;
    files.emplace_back(name, rest.substr(0, size));
    rest.remove_prefix(size);
  }
  Result<std::unique_ptr<Engine>> created = create_engine(
      [&files](std::string_view name) -> std::optional<std::string> {
        for (const auto& [file, bytes] : files) {
          if (file == name) return std::string(bytes);
        }
        return std::nullopt;
      },
      FontsOnDemand::HandedIn);
  if (!created) {
    return block(JsonWriter().begin_object().member("error", created.error()).end_object().take());
  }
  for (const auto& [file, bytes] : files) {
    const std::optional<FontKey> key = font_key_from_file(file);
    if (key && font_loaded_on_demand(*key)) created.value()->add_font(*key, std::string(bytes));
  }
  auto* handle = new Handle{std::move(*created)};
  return block(JsonWriter()
                   .begin_object()
                   .member("engine", static_cast<unsigned long long>(
                                         reinterpret_cast<std::uintptr_t>(handle)))
                   .end_object()
                   .take());
}

void fennel_layout_destroy(fennel::Handle* handle) {
  delete handle;
}

// The files of the fonts the last empty answer waited for, as a JSON array.
std::uint8_t* fennel_layout_fonts_wanted(fennel::Handle* handle) {
  using namespace fennel;
  std::vector<std::string> names;
  for (FontKey key : handle->wanted) names.emplace_back(font_file_name(key));
  return block(string_list_json(names));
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
  handle->pdf.clear();
}

// Options: {"numbers": true} turns scene numbering on, {"paper": "a4"} lays out on A4.
// Answers the layout result.
std::uint8_t* fennel_layout_layout(fennel::Handle* handle, const char* elements,
                                   const char* options) {
  using namespace fennel;
  const LayoutCall call = layout_call(handle->elements, elements, options);
  if (waits_for_fonts(*handle, call.script.elements)) return waiting_for_fonts();
  return block(layout_to_json(handle->engine->layout(call.script.elements, call.options)));
}

// The locked pages that keep the pages as they are now laid out (options as for layout).
std::uint8_t* fennel_layout_lock_pages(fennel::Handle* handle, const char* elements,
                                       const char* options) {
  using namespace fennel;
  const LayoutCall call = layout_call(handle->elements, elements, options);
  if (waits_for_fonts(*handle, call.script.elements)) return waiting_for_fonts();
  const LayoutResult result = handle->engine->layout(call.script.elements, call.options);
  return block(locked_pages_json(lock_pages(call.script.elements, result)));
}

// The same layout reduced to what the editor takes from it after every pause in typing:
// {"pages":[{"number":1,"firstElement":0},...],"pageOf":[...],"eighths":[...]}, the last
// being each scene's printed length in eighths of a page. The full result carries
// every glyph (megabytes for a feature script), too much to cross into the page each time.
std::uint8_t* fennel_layout_paginate(fennel::Handle* handle, const char* elements,
                                     const char* options) {
  using namespace fennel;
  const LayoutCall call = layout_call(handle->elements, elements, options);
  const ElementList& list = call.script.elements;
  if (waits_for_fonts(*handle, list)) return waiting_for_fonts();
  const LayoutResult result = handle->engine->layout(list, call.options);
  return block(layout_summary_json(result, scene_eighths(list, result)));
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
  if (!handle->pdf.empty() && handle->pdf_elements == elements && handle->pdf_options == options) {
    return block(handle->pdf);
  }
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
  // The page exports the script it edits again and again.
  pdf_options.remember = true;
  pdf_options.paper = paper_of(json);
  Script script = script_fields(json);
  script.title = pdf_options.title;
  script.title_page = pdf_options.title_page;
  script.elements = handle->elements.read(elements);
  pdf_options = script_pdf_options(script, std::move(pdf_options), choice_of(json));
  ElementList numbered;
  const ElementList& list = printed_script_elements(script, numbered);
  if (waits_for_fonts(*handle, list, pdf_options.title, pdf_options.title_page))
    return waiting_for_fonts();
#ifdef __EMSCRIPTEN__
  pdf_options.on_page = [](int page) { fennel_pdf_page_laid_out(page); };
#endif
  handle->pdf = make_pdf(*handle->engine, list, pdf_options);
  handle->pdf_elements = elements;
  handle->pdf_options = options;
  return block(handle->pdf);
}

// Answers the names of the scripts met without a font, as a JSON array.
std::uint8_t* fennel_layout_missing_scripts(fennel::Handle* handle) {
  using namespace fennel;
  return block(string_list_json(handle->engine->missing_scripts()));
}

}  // extern "C"
