// What every facility's operations share: the arguments as they cross, and the TypeScript
// types most of them take.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_operations.h"
#include "fennel/json_shapes.h"
#include "fennel/json_writer.h"
#include "fennel/model.h"
#include "fennel/revisions.h"

namespace fennel {

// Arguments arrive as lines: a name, then its value as JSON text, and so on. JSON text
// as the page writes it never holds a raw line feed, and keeping each value's text
// apart lets it go straight to the reader that needs it, parsed once.
// Absent or mistyped arguments read as empty.
class CoreArgs {
 public:
  using Json = nlohmann::ordered_json;

  CoreArgs(std::string_view lines, const std::vector<CoreParameter>& declared);

  std::string text(const char* name) const;
  std::optional<std::string> optional_text(const char* name) const;
  bool flag(const char* name) const { return json(name) == "true"; }
  long long number(const char* name) const;
  // The value's JSON text, "null" when absent.
  std::string_view json(const char* name) const;
  // The value parsed; discarded when it is not JSON.
  Json parse(const char* name) const { return Json::parse(json(name), nullptr, false); }

  ElementList elements(const char* name) const { return read_element_list_json(json(name)); }
  std::optional<TitlePage> title_page(const char* name) const {
    return read_title_page_json(json(name));
  }
  ScriptDocument document(const char* name) const { return read_script_document_json(json(name)); }
  std::optional<ElementType> type(const char* name) const { return type_from_key(text(name)); }

  // The name of a parameter read without being declared: a fault of the table, which the
  // reply reports rather than let the page's types and the reader drift apart.
  const std::string& undeclared() const { return undeclared_; }

 private:
  const std::vector<CoreParameter>& declared_;
  std::vector<std::pair<std::string_view, std::string_view>> values_;
  mutable std::string undeclared_;
};

// A string or a boolean as JSON text.
inline std::string json_text(std::string_view text) {
  return JsonWriter().string(text).take();
}
inline std::string json_boolean(bool value) {
  return JsonWriter().boolean(value).take();
}
inline std::string json_integer(long long value) {
  return JsonWriter().integer(value).take();
}

// The TypeScript types that most operations share.
inline constexpr std::string_view kElements = "readonly ElementInput[]";
inline constexpr std::string_view kTitlePage = "TitlePage | null";

// What a printed text (Fountain, plain text) is written from: the elements, the title, the
// title page and whether scene numbers print; locked numbers always print, new scenes
// numbered from their neighbours.
inline std::vector<CoreParameter> printed_text_parameters() {
  return {{"elements", kElements},
          {"title", "string"},
          {"titlePage", kTitlePage},
          {"sceneNumbers", "boolean"},
          {"sceneNumbersLocked", "boolean | undefined"}};
}
struct PrintedTextArgs {
  ElementList elements;
  bool scene_numbers = false;
};
inline PrintedTextArgs printed_text_args(const CoreArgs& a) {
  const bool locked = a.flag("sceneNumbersLocked");
  ElementList elements = a.elements("elements");
  if (locked) elements = number_new_scenes(std::move(elements));
  return {std::move(elements), a.flag("sceneNumbers") || locked};
}

// The operations of each facility, in the order the table lists them.
std::vector<CoreOperation> fountain_operations();
std::vector<CoreOperation> exchange_operations();
std::vector<CoreOperation> library_operations();
std::vector<CoreOperation> pulse_operations();
std::vector<CoreOperation> model_operations();
std::vector<CoreOperation> revision_operations();
std::vector<CoreOperation> typing_operations();
std::vector<CoreOperation> analysis_operations();
std::vector<CoreOperation> spelling_operations();

}  // namespace fennel
