// Writes the page's side of the core module's boundary, from the engine's own declarations,
// into the folder it is given:
//   coreOperations.ts  each operation's name, argument names and types, and result type
//                      (from wasm/operations/), which the facade's calls are typed by;
//   tables.ts          the constant tables the page reads without a call: element types,
//                      labels, capitals, Enter and Tab, title page fields, storage keys;
//   layoutEntryPoints.ts  the layout module's exported functions
//                      (from wasm/layout_entry_points.h);
//   fontTable.ts       the carried faces: their keys, files and which an engine is made with;
//   fontUrls.ts        each face's address among the page's assets (bundler imports);
//   fontFaces.css      the screen's @font-face rules for the same faces
//                      (all three from layout/include/fennel/font_faces.h).
// A file is rewritten only when its text changes, so an unchanged boundary rebuilds nothing.

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "core_operations.h"
#include "fennel/analysis.h"
#include "fennel/font_faces.h"
#include "fennel/model.h"
#include "fennel/storage_keys.h"
#include "layout_entry_points.h"

namespace {

constexpr std::string_view kTypesModule = "../../../web/src/engine/types";

std::string quoted(std::string_view text) {
  return nlohmann::json(std::string(text)).dump();
}

std::string operations_ts() {
  const auto& operations = fennel::core_operations();
  // The record types the declarations name, all from the facade's types module.
  std::set<std::string> names;
  const std::regex identifier("\\b[A-Z][A-Za-z]*\\b");
  auto collect = [&](std::string_view type) {
    const std::string text(type);
    for (std::sregex_iterator it(text.begin(), text.end(), identifier), end; it != end; ++it) {
      names.insert(it->str());
    }
  };
  for (const auto& op : operations) {
    collect(op.result);
    for (const auto& parameter : op.parameters) collect(parameter.type);
  }

  std::ostringstream out;
  out << "// Written by the build from the core module's table of operations\n"
         "// (wasm/core_operations.cpp, wasm/operations/): change the table, not this file.\n\n";
  if (!names.empty()) {
    out << "import type {";
    for (const std::string& name : names) out << " " << name << ",";
    out << " } from '" << kTypesModule << "';\n\n";
  }
  out << "/** Each operation of the core module: its named arguments and its result. */\n"
         "export interface CoreOperations {\n";
  for (const auto& op : operations) {
    out << "  " << op.name << ": {\n    args: ";
    if (op.parameters.empty()) {
      out << "Record<string, never>";
    } else {
      out << "{";
      for (const auto& parameter : op.parameters) {
        out << " " << parameter.name << ": " << parameter.type << ";";
      }
      out << " }";
    }
    out << ";\n    result: " << op.result << ";\n  };\n";
  }
  out << "}\n\nexport type CoreOperationName = keyof CoreOperations;\n";
  return out.str();
}

std::string type_list(const auto& types) {
  std::string out = "[";
  for (fennel::ElementType type : types) {
    if (out.size() > 1) out += ", ";
    out += quoted(fennel::type_key(type));
  }
  return out + "]";
}

std::string type_record(auto value_of) {
  std::string out = "{\n";
  for (fennel::ElementType type : fennel::kElementTypes) {
    out += "  " + std::string(fennel::type_key(type)) + ": " + value_of(type) + ",\n";
  }
  return out + "}";
}

std::string tables_ts() {
  std::vector<fennel::ElementType> upper;
  for (fennel::ElementType type : fennel::kElementTypes) {
    if (fennel::is_upper_type(type)) upper.push_back(type);
  }
  std::ostringstream out;
  out << "// Written by the build from the engine's model (core/include/fennel/model.h) and\n"
         "// its storage keys (core/include/fennel/storage_keys.h): change those, not this "
         "file.\n\n"
         "/** The seven element types, in canonical order (element bar, shortcuts 1–7). */\n"
         "export const ELEMENT_TYPES = "
      << type_list(fennel::kElementTypes)
      << " as const;\n\n"
         "export type ElementType = (typeof ELEMENT_TYPES)[number];\n\n"
         "/** Each type's user-visible name. */\n"
         "export const TYPE_LABELS: Readonly<Record<ElementType, string>> = "
      << type_record([](fennel::ElementType t) { return quoted(fennel::type_label(t)); })
      << ";\n\n"
         "/** The types shown in capitals and written in capitals to plain text and PDF. */\n"
         "export const UPPER_TYPES: readonly ElementType[] = "
      << type_list(upper)
      << ";\n\n"
         "/** The type Enter gives the element it splits off. */\n"
         "export const NEXT_TYPE: Readonly<Record<ElementType, ElementType>> = "
      << type_record(
             [](fennel::ElementType t) { return quoted(fennel::type_key(fennel::next_type(t))); })
      << ";\n\n"
         "/** The types Tab and Shift-Tab step through, wrapping; a lyric becomes an action. */\n"
         "export const TAB_CYCLE: readonly ElementType[] = "
      << type_list(fennel::kTabCycle)
      << ";\n\n"
         "/** The title page fields in canonical order, with the key the formats write. */\n"
         "export const TITLE_PAGE_FIELDS = [\n";
  for (const fennel::TitlePageField& field : fennel::kTitlePageFields) {
    out << "  { field: " << quoted(field.json_key) << ", label: " << quoted(field.label) << " },\n";
  }
  out << "] as const;\n\n"
         "/** The languages a writer gives an element, with their names, then none. */\n"
         "export const LANGUAGES = [\n";
  for (const fennel::LanguageName& language : fennel::kLanguageNames) {
    out << "  { lang: " << quoted(language.code) << ", label: " << quoted(language.name) << " },\n";
  }
  out << "  { lang: null, label: " << quoted(fennel::language_name(std::nullopt)) << " },\n";
  out << "] as const;\n\n"
         "/** The key-value store's keys; a key whose name ends in Prefix is followed by a "
         "script id. */\n"
         "export const STORAGE_KEYS = {\n";
  for (const fennel::StorageKey& key : fennel::kStorageKeys) {
    out << "  " << key.name << ": " << quoted(key.key) << ",\n";
  }
  out << "} as const;\n";
  return out.str();
}

struct EntryPoint {
  std::string_view result;
  std::string_view name;
  std::string_view parameters;  // "(const char* elements, std::uint32_t size)"
};

#define FENNEL_DESCRIBE_ENTRY_POINT(result, name, parameters) {#result, #name, #parameters},
constexpr EntryPoint kLayoutEntryPoints[] = {
    FENNEL_LAYOUT_ENTRY_POINTS(FENNEL_DESCRIBE_ENTRY_POINT)};
#undef FENNEL_DESCRIBE_ENTRY_POINT

// "latin_size" -> "latinSize"
std::string camel_case(std::string_view name) {
  std::string out;
  bool upper = false;
  for (char c : name) {
    if (c == '_') {
      upper = true;
    } else {
      out += upper ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
  }
  return out;
}

// Every parameter is an address or a size, so a number on the page's side.
std::string layout_entry_points_ts() {
  std::ostringstream out;
  out << "// Written by the build from the layout module's declared entry points\n"
         "// (wasm/layout_entry_points.h): change the declarations, not this file.\n\n"
         "/** The layout module's exported functions; addresses and sizes are numbers. */\n"
         "export interface LayoutEntryPoints {\n";
  const std::regex parameter_name("([A-Za-z_][A-Za-z0-9_]*)\\s*(,|\\)$)");
  for (const EntryPoint& entry : kLayoutEntryPoints) {
    out << "  _fennel_layout_" << entry.name << "(";
    const std::string parameters(entry.parameters);
    bool first = true;
    for (std::sregex_iterator it(parameters.begin(), parameters.end(), parameter_name), end;
         it != end; ++it) {
      out << (first ? "" : ", ") << camel_case((*it)[1].str()) << ": number";
      first = false;
    }
    out << "): " << (entry.result == "void" ? "void" : "number") << ";\n";
  }
  out << "}\n";
  return out.str();
}

// The page reaches the faces the build copied into build/fonts from build/generated/engine/.
constexpr std::string_view kFontFolder = "../../fonts/";

std::string font_table_ts() {
  std::ostringstream out;
  out << "// Written by the build from the engine's table of carried faces\n"
         "// (layout/include/fennel/font_faces.h): change the table, not this file.\n\n"
         "/** A carried face, by the key the layout JSON names it with. */\n"
         "export type FontKey =";
  for (const fennel::FontFace& face : fennel::kFontFaces) out << "\n  | " << quoted(face.name);
  out << ";\n\n/** The carried font files by key. */\n"
         "export const FONT_FILES: Readonly<Record<FontKey, string>> = Object.freeze({\n";
  for (const fennel::FontFace& face : fennel::kFontFaces) {
    out << "  " << quoted(face.name) << ": " << quoted(face.file) << ",\n";
  }
  out << "});\n\n"
         "/** The fonts every engine is made with, in this order; the engine asks for the others "
         "when a script first needs them. */\n"
         "export const FONT_KEYS: readonly FontKey[] = [";
  bool first = true;
  for (const fennel::FontFace& face : fennel::kFontFaces) {
    if (face.loaded_on_demand) continue;
    out << (first ? "" : ", ") << quoted(face.name);
    first = false;
  }
  out << "];\n";
  return out.str();
}

std::string font_urls_ts() {
  std::ostringstream out;
  out << "// Written by the build from the engine's table of carried faces\n"
         "// (layout/include/fennel/font_faces.h): change the table, not this file.\n\n";
  for (std::size_t i = 0; i < std::size(fennel::kFontFaces); ++i) {
    out << "import face" << i << " from '" << kFontFolder << fennel::kFontFaces[i].file
        << "?url';\n";
  }
  out << "\n/** Each carried font file's address among the page's assets. */\n"
         "export const FONT_URLS: Readonly<Record<string, string>> = Object.freeze({\n";
  for (std::size_t i = 0; i < std::size(fennel::kFontFaces); ++i) {
    out << "  " << quoted(fennel::kFontFaces[i].file) << ": face" << i << ",\n";
  }
  out << "});\n";
  return out.str();
}

std::string hex_code_point(char32_t c) {
  std::ostringstream out;
  out << std::uppercase << std::hex << std::setw(4) << std::setfill('0')
      << static_cast<unsigned>(c);
  return out.str();
}

// The screen draws Courier Prime from the compressed faces the page's build makes
// (/fonts/courier-prime*.woff2) and every Indic script from the same file as the PDF, whatever
// the system has: some systems fall back to a font that maps these letters without drawing
// them. The faces an engine is made with keep a family of their own, first in the font lists;
// the others share one family, one face per script, so the browser fetches a face only when
// text in its range is on the page and an English script loads none of them.
std::string font_faces_css() {
  std::ostringstream out;
  out << "/* Written by the build from the engine's table of carried faces\n"
         "   (layout/include/fennel/font_faces.h): change the table, not this file. */\n";
  for (const fennel::FontFace& face : fennel::kFontFaces) {
    out << "\n@font-face {\n";
    if (face.first == 0) {
      // "latin-bold-italic" is served as "courier-prime-bold-italic".
      const std::string_view name = face.name;
      const std::string screen_name =
          "courier-prime" + std::string(name.substr(std::string_view("latin").size()));
      const bool bold = name.find("bold") != std::string_view::npos;
      const bool italic = name.find("italic") != std::string_view::npos;
      out << "  font-family: 'Courier Prime';\n"
          << "  src: url('/fonts/" << screen_name << ".woff2') format('woff2');\n"
          << "  font-weight: " << (bold ? 700 : 400) << ";\n"
          << "  font-style: " << (italic ? "italic" : "normal") << ";\n";
    } else {
      const std::string family =
          face.loaded_on_demand ? "fennel Indic" : "fennel " + std::string(face.script);
      out << "  font-family: '" << family << "';\n"
          << "  src: url('" << kFontFolder << face.file << "') format('truetype');\n"
          << "  unicode-range: U+" << hex_code_point(face.first) << "-" << hex_code_point(face.last)
          << (face.draws_joiners ? ", U+200C-200D" : "") << ";\n";
    }
    out << "  font-display: swap;\n}\n";
  }
  return out.str();
}

bool write_if_changed(const std::filesystem::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream old;
  old << in.rdbuf();
  if (in && old.str() == text) return true;
  in.close();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_facade FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!write_if_changed(folder / "coreOperations.ts", operations_ts()) ||
      !write_if_changed(folder / "tables.ts", tables_ts()) ||
      !write_if_changed(folder / "layoutEntryPoints.ts", layout_entry_points_ts()) ||
      !write_if_changed(folder / "fontTable.ts", font_table_ts()) ||
      !write_if_changed(folder / "fontUrls.ts", font_urls_ts()) ||
      !write_if_changed(folder / "fontFaces.css", font_faces_css())) {
    std::cerr << "write_facade: cannot write into " << folder.string() << "\n";
    return 1;
  }
  return 0;
}
