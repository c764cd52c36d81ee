/*
 * Reads and writes the project file, a pretty-printed JSON record of one script plus its saved
 * history, and reads two older single-record shapes. Reading lets record_from check the record and
 * then adds each history entry that reads. Writing builds the known keys through record_value,
 * adds spelling words and history, and lays out one key per line. Two helpers convert history
 * entries to and from stored versions with Fountain bodies.
 */
#include "fennel/project.h"

#include <algorithm>

#include "fennel/fountain.h"
#include "fennel/spelling.h"
#include "fennel/text.h"
#include "record_internal.h"
#include "text_scan.h"

namespace fennel {
namespace {

// One key and its value on a single line, indented two spaces; the caller adds any comma and
// newline.
std::string line_for(std::string_view key, const json::Value& value) {
  std::string line = "  ";
  json::append_string(line, key);
  line += ": ";
  line += json::stringify(value);
  return line;
}

// An array laid out one item per line, so that a diff of two exports reads element by element.
std::string array_lines(std::string_view key, const json::Value& array) {
  std::string out = "  ";
  json::append_string(out, key);
  out += ": [\n";
  std::size_t i = 0;
  for (const auto& item : array) {
    out += "    ";
    out += json::stringify(item);
    // A comma follows every item but the last: three items get two.
    if (++i < array.size()) out += ',';
    out += '\n';
  }
  out += "  ]";
  return out;
}

// A missing Fountain text reads as empty and a missing sidecar as an empty one; ids are made
// unique after reading.
ElementList body_elements(const json::Value& record, std::string_view fountain_key,
                          std::string_view sidecar_key) {
  const std::string* fountain = json::string_member(record, fountain_key);
  const json::Value* sidecar_value = json::member(record, sidecar_key);
  const Sidecar sidecar = sidecar_value != nullptr ? json::sidecar_from(*sidecar_value) : Sidecar{};
  return make_ids_unique(read_fountain_body(fountain != nullptr ? *fountain : "", &sidecar));
}

// The older shape: a numeric version of exactly 1 together with a string "fountain".
bool has_legacy_shape(const json::Value& value) {
  const json::Value* version = json::member(value, "version");
  return version != nullptr && json::is_number(*version) && json::number_of(*version) == 1 &&
         json::string_member(value, "fountain") != nullptr;
}

std::string title_or_untitled(const json::Value& value) {
  const std::string* title = json::string_member(value, "title");
  return title != nullptr && !title->empty() ? *title : std::string(kUntitled);
}

}  // namespace

// Otherwise the text must open, after whitespace, with {, then "format", a colon and "fennel", so
// format has to be the first key. Each pass leaves i on the last character matched, hence the
// search from i + 1: in {"format":"fennel"} the key ends at 8, the colon is at 9 and the value
// starts at 10.
bool is_project_file(std::string_view name, std::string_view text) {
  if (ends_with_ignoring_case(name, ".fennel")) return true;
  std::size_t i = skip_js_space(text, 0);
  if (i >= text.size() || text[i] != '{') return false;
  for (std::string_view token :
       {std::string_view("\"format\""), std::string_view(":"), std::string_view("\"fennel\"")}) {
    i = skip_js_space(text, i + 1);
    if (text.substr(i, token.size()) != token) return false;
    i += token.size() - 1;
  }
  return true;
}

// Nothing comes back when the text is not JSON or record_from rejects it; history entries that
// fail to read are dropped, and the rest keep their order.
std::optional<ProjectFile> read_project_file(std::string_view text) {
  const auto value = json::parse(text);
  if (!value) return std::nullopt;
  auto record = record_from(*value);
  if (!record) return std::nullopt;
  ProjectFile file;
  file.script = std::move(record->script);
  file.id = std::move(record->id);
  file.created = std::move(record->created);
  file.modified = std::move(record->modified);
  if (const json::Value* history = json::member(*value, "history");
      history != nullptr && history->is_array()) {
    for (const auto& item : *history) {
      if (auto entry = json::history_entry_from(item, file.script.title)) {
        file.history.push_back(std::move(*entry));
      }
    }
  }
  return file;
}

std::string write_project_file(const Script& script, std::string_view id,
                               const std::vector<HistoryEntry>& history,
                               std::string_view modified) {
  std::string app(kAppName);
  app += ' ';
  app += kAppVersion;
  // No created time is passed, so the project file carries no created key.
  json::Value record = record_value(id, script, std::nullopt, modified, app);
  // The writer's own spelling words go with the script; other further keys stay behind.
  for (const ExtraField& field : script.extra) {
    if (field.key != kScriptWordsKey) continue;
    // A value that is not a JSON array is left out; if the key is repeated, the last array wins.
    if (auto words = json::parse(field.json); words && words->is_array()) {
      record[std::string(kScriptWordsKey)] = std::move(*words);
    }
  }
  if (!history.empty()) {
    json::Value entries = json::Value::array();
    for (const auto& entry : history) entries.push_back(json::history_entry_value(entry));
    record["history"] = std::move(entries);
  }

  std::string out = "{\n";
  std::size_t i = 0;
  for (const auto& [key, value] : record.items()) {
    // Only these three keys, and only while they hold arrays, are spread one item per line; every
    // other value stays on one line.
    const bool listed = (key == "script" || key == "pad" || key == "history") && value.is_array();
    out += listed ? array_lines(key, value) : line_for(key, value);
    if (++i < record.size()) out += ',';
    out += '\n';
  }
  out += "}\n";
  return out;
}

// Oldest first; the stable sort keeps versions with equal times in their given order. Every
// element id is cleared, so no history element carries one.
std::vector<HistoryEntry> history_from_versions(std::vector<Version> versions) {
  std::stable_sort(versions.begin(), versions.end(),
                   [](const Version& a, const Version& b) { return a.at < b.at; });
  std::vector<HistoryEntry> history;
  history.reserve(versions.size());
  for (const auto& version : versions) {
    HistoryEntry entry{version.at, version.title,
                       read_fountain_body(version.fountain, &version.sidecar)};
    for (auto& element : entry.script) element.id.reset();
    history.push_back(std::move(entry));
  }
  return history;
}

std::vector<Version> versions_from_history(const std::vector<HistoryEntry>& history) {
  std::vector<Version> versions;
  versions.reserve(history.size());
  for (const auto& entry : history) {
    FountainBody body = write_fountain_body(entry.script);
    versions.push_back(
        Version{entry.at, entry.title, std::move(body.text), std::move(body.sidecar)});
  }
  return versions;
}

// Only an object of the older shape is read. The pad comes from a padDoc with Fountain text if
// there is one, else from a plain pad string.
std::optional<Script> read_legacy_record(std::string_view text) {
  const auto value = json::parse(text);
  if (!value || !value->is_object() || !has_legacy_shape(*value)) return std::nullopt;
  Script script;
  script.title = title_or_untitled(*value);
  script.elements = body_elements(*value, "fountain", "sidecar");
  if (const json::Value* page = json::member(*value, "titlePage")) {
    script.title_page = json::title_page_from(*page);
  }
  const json::Value* pad_doc = json::member(*value, "padDoc");
  if (pad_doc != nullptr && json::string_member(*pad_doc, "fountain") != nullptr) {
    ElementList pad = body_elements(*pad_doc, "fountain", "sidecar");
    if (!pad_is_empty(pad)) script.pad = std::move(pad);
  } else if (const std::string* pad_text = json::string_member(*value, "pad")) {
    ElementList pad;
    std::string_view rest = *pad_text;
    // Splits the plain pad on line feeds, keeping each non-blank line as an Action and stripping a
    // carriage return before a line feed: "a\r\n\r\nb" gives the Actions a and b.
    while (true) {
      const std::size_t lf = rest.find('\n');
      std::string_view line = rest.substr(0, lf);
      if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      if (!is_blank(line)) pad.push_back(Element{ElementType::Action, std::string(line)});
      if (lf == std::string_view::npos) break;
      rest.remove_prefix(lf + 1);
    }
    if (!pad.empty()) script.pad = make_ids_unique(std::move(pad));
  }
  return script;
}

std::optional<LegacyScript> read_legacy_single(std::string_view text) {
  const auto value = json::parse(text);
  if (!value || !value->is_object() || !has_legacy_shape(*value)) return std::nullopt;
  LegacyScript legacy;
  legacy.title = title_or_untitled(*value);
  legacy.elements = body_elements(*value, "fountain", "sidecar");
  if (const std::string* saved_at = json::string_member(*value, "savedAt")) {
    legacy.saved_at = *saved_at;
  }
  return legacy;
}

}  // namespace fennel
