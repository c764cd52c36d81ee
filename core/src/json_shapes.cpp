/*
 * Converts the screenplay model to and from JSON: elements, title pages, revision sets, locked
 * pages, sidecars, history entries, saved versions and whole script documents. Readers are
 * lenient. Members with the wrong type or out-of-range values are skipped, and text that does not
 * parse leads to an empty result or nothing. Writers emit optional keys only when they are set.
 * script_document_json and element lists are written straight into a string, one item at a time.
 * ElementListReader keeps the last text it read and the element parsed from each item, so a later
 * call only parses the items that changed.
 */
#include "fennel/json_shapes.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "json_value.h"

namespace fennel {
namespace json {

namespace {

// Keys that belong to the record itself. extra_fields skips them when reading, and
// script_document_json drops any extra field carrying one of them when writing.
constexpr std::array<std::string_view, 14> kKnownRecordKeys = {
    "format",    "version", "id",  "title",   "created",   "modified",           "app",
    "titlePage", "script",  "pad", "history", "revisions", "sceneNumbersLocked", "lockedPages",
};

// Accepts only canonical decimal keys of at most 15 digits, so the value fits in size_t without
// overflow. For example, "0" gives 0, "12" gives 12, and "07", "" and "-1" give nothing.
std::optional<std::size_t> position_from_key(std::string_view key) {
  if (key.empty() || key.size() > 15 || (key.size() > 1 && key[0] == '0')) return std::nullopt;
  std::size_t n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

// Gives JSON null when no language is set, so the page form always carries a "lang" key.
Value lang_value(const Element& element) {
  return element.lang ? Value(*element.lang) : Value(nullptr);
}

// Shared by the stored and page forms; the history form leaves these marks out.
void put_marks(Value& v, const Element& element) {
  if (element.revision) v["revision"] = *element.revision;
  if (element.deleted_before) v["deletedBefore"] = *element.deleted_before;
}

}  // namespace

// Accepts only whole numbers from 1 to 1,000,000; a null pointer or a non-number gives nothing.
// The negated range test also rejects NaN. For example, 3.0 gives 3, while 2.5, 0 and 1e7 give
// nothing.
std::optional<int> set_id_from(const Value* value) {
  if (value == nullptr || !is_number(*value)) return std::nullopt;
  const double n = number_of(*value);
  if (!(n >= 1 && n <= 1e6) || n != static_cast<double>(static_cast<int>(n))) return std::nullopt;
  return static_cast<int>(n);
}

// Keeps each set whose id is valid and not yet seen, so the first of two equal ids wins. Without
// any kept set the result is nothing, even if "current" is present.
std::optional<Revisions> revisions_from(const Value& value) {
  const Value* sets = member(value, "sets");
  if (sets == nullptr || !sets->is_array()) return std::nullopt;
  Revisions revisions;
  for (const auto& item : *sets) {
    const std::optional<int> id = set_id_from(member(item, "id"));
    // For ids 2, 2, 5 the second 2 is skipped, leaving sets 2 and 5 in input order.
    if (!id || std::any_of(revisions.sets.begin(), revisions.sets.end(),
                           [&](const RevisionSet& set) { return set.id == *id; })) {
      continue;
    }
    RevisionSet set;
    set.id = *id;
    if (const std::string* name = string_member(item, "name")) set.name = *name;
    if (const std::string* color = string_member(item, "color")) set.color = *color;
    if (const std::string* date = string_member(item, "date")) set.date = *date;
    revisions.sets.push_back(std::move(set));
  }
  if (revisions.sets.empty()) return std::nullopt;
  // Drops a pointer id that names no kept set; the check can only run once all sets are read.
  const auto known = [&](std::optional<int> id) -> std::optional<int> {
    if (id && std::any_of(revisions.sets.begin(), revisions.sets.end(),
                          [&](const RevisionSet& set) { return set.id == *id; })) {
      return id;
    }
    return std::nullopt;
  };
  revisions.current = known(set_id_from(member(value, "current")));
  revisions.deleted_at_end = known(set_id_from(member(value, "deletedAtEnd")));
  return revisions;
}

// Writes all four set fields, including empty strings, and leaves out "current" and "deletedAtEnd"
// when unset.
Value revisions_value(const Revisions& revisions) {
  Value sets = Value::array();
  for (const RevisionSet& set : revisions.sets) {
    Value v = Value::object();
    v["id"] = set.id;
    v["name"] = set.name;
    v["color"] = set.color;
    v["date"] = set.date;
    sets.push_back(std::move(v));
  }
  Value v = Value::object();
  v["sets"] = std::move(sets);
  if (revisions.current) v["current"] = *revisions.current;
  if (revisions.deleted_at_end) v["deletedAtEnd"] = *revisions.deleted_at_end;
  return v;
}

// An item needs a non-empty string "number" and a numeric "at" in [0, 1e9), which is truncated:
// 4.7 becomes 4. A non-array, or an array with no valid item, gives nothing.
std::optional<std::vector<LockedPage>> locked_pages_from(const Value& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<LockedPage> pages;
  for (const auto& item : value) {
    const std::string* number = string_member(item, "number");
    const Value* at = member(item, "at");
    if (number == nullptr || number->empty() || at == nullptr || !is_number(*at)) continue;
    const double position = number_of(*at);
    if (!(position >= 0 && position < 1e9)) continue;
    LockedPage page;
    page.number = *number;
    page.at = static_cast<std::size_t>(position);
    if (const std::string* id = string_member(item, "id"); id != nullptr && !id->empty()) {
      page.id = *id;
    }
    // A "line" outside [0, 1e6) or of the wrong type leaves the page's own default line.
    if (const Value* line = member(item, "line"); line != nullptr && is_number(*line)) {
      const double n = number_of(*line);
      if (n >= 0 && n < 1e6) page.line = static_cast<int>(n);
    }
    pages.push_back(std::move(page));
  }
  if (pages.empty()) return std::nullopt;
  return pages;
}

Value locked_pages_value(const std::vector<LockedPage>& pages) {
  Value array = Value::array();
  for (const LockedPage& page : pages) {
    Value v = Value::object();
    v["number"] = page.number;
    v["at"] = page.at;
    if (page.id) v["id"] = *page.id;
    // A line of 0 is not written, so the key only appears for positive lines.
    if (page.line > 0) v["line"] = page.line;
    array.push_back(std::move(v));
  }
  return array;
}

// "revisions" and "lockedPages" are touched only when present, and present but invalid clears them
// to nothing. scene_numbers_locked is always overwritten: false unless the member is boolean true.
void read_script_fields(const Value& object, Script& script) {
  if (const Value* revisions = member(object, "revisions")) {
    script.revisions = revisions_from(*revisions);
  }
  const Value* locked = member(object, "sceneNumbersLocked");
  script.scene_numbers_locked = locked != nullptr && locked->is_boolean() && locked->get<bool>();
  if (const Value* pages = member(object, "lockedPages")) {
    script.locked_pages = locked_pages_from(*pages);
  }
}

// Emits nothing for default values, so a plain script adds no keys to the object.
void put_script_fields(Value& object, const Script& script) {
  if (script.revisions && !script.revisions->sets.empty()) {
    object["revisions"] = revisions_value(*script.revisions);
  }
  if (script.scene_numbers_locked) object["sceneNumbersLocked"] = true;
  if (script.locked_pages && !script.locked_pages->empty()) {
    object["lockedPages"] = locked_pages_value(*script.locked_pages);
  }
}

// An item without a string "text" is not an element. An unknown "type" string becomes Action,
// while a missing one keeps the element's default type.
std::optional<Element> element_from(const Value& value) {
  const std::string* text = string_member(value, "text");
  if (text == nullptr) return std::nullopt;
  Element element;
  element.text = *text;
  if (const std::string* type = string_member(value, "type")) {
    element.type = type_from_key(*type).value_or(ElementType::Action);
  }
  if (const std::string* lang = string_member(value, "lang"); lang != nullptr && !lang->empty()) {
    element.lang = *lang;
  }
  const Value* dual = member(value, "dual");
  // Relies on the type read just above: "dual" is only kept for Character elements.
  element.dual = element.type == ElementType::Character && dual != nullptr && dual->is_boolean() &&
                 dual->get<bool>();
  if (const std::string* id = string_member(value, "id"); id != nullptr && !id->empty()) {
    element.id = *id;
  }
  // A scene number is read only for scene headings and passes through written_scene_number first.
  if (element.type == ElementType::SceneHeading) {
    if (const std::string* number = string_member(value, "number")) {
      element.number = written_scene_number(*number);
    }
  }
  element.revision = set_id_from(member(value, "revision"));
  element.deleted_before = set_id_from(member(value, "deletedBefore"));
  return element;
}

// Non-arrays give an empty list, and items without text are dropped without a gap. With `unique`,
// the list passes through make_ids_unique.
ElementList elements_from(const Value& value, bool unique) {
  ElementList elements;
  if (!value.is_array()) return elements;
  elements.reserve(value.size());
  for (const auto& item : value) {
    if (auto element = element_from(item)) elements.push_back(std::move(*element));
  }
  return unique ? make_ids_unique(std::move(elements)) : elements;
}

// Stored form: "id" is always written, as "" when absent, along with the revision marks.
Value stored_element(const Element& element) {
  Value v = Value::object();
  v["id"] = element.id.value_or("");
  v["type"] = type_key(element.type);
  v["text"] = element.text;
  if (element.lang) v["lang"] = *element.lang;
  if (element.dual) v["dual"] = true;
  if (element.number) v["number"] = *element.number;
  put_marks(v, element);
  return v;
}

// History form: no id and no revision marks.
Value history_element(const Element& element) {
  Value v = Value::object();
  v["type"] = type_key(element.type);
  v["text"] = element.text;
  if (element.lang) v["lang"] = *element.lang;
  if (element.dual) v["dual"] = true;
  if (element.number) v["number"] = *element.number;
  return v;
}

// Page form: "lang" is always present (null when unset), "id" only when set, plus the marks.
Value page_element(const Element& element) {
  Value v = Value::object();
  v["type"] = type_key(element.type);
  v["text"] = element.text;
  v["lang"] = lang_value(element);
  if (element.dual) v["dual"] = true;
  if (element.id) v["id"] = *element.id;
  if (element.number) v["number"] = *element.number;
  put_marks(v, element);
  return v;
}

Value stored_elements(const ElementList& elements) {
  Value array = Value::array();
  for (const auto& element : elements) array.push_back(stored_element(element));
  return array;
}

// Known fields are read through the member pointers in kTitlePageFields. Any other key whose value
// is a string goes to `more` in the order items() yields; other unknown values are dropped. A page
// that is empty after clean_title_page gives nothing.
std::optional<TitlePage> title_page_from(const Value& value) {
  if (!value.is_object()) return std::nullopt;
  TitlePage page;
  for (const auto& field : kTitlePageFields) {
    if (const std::string* s = string_member(value, field.json_key)) page.*field.member = *s;
  }
  for (const auto& [key, item] : value.items()) {
    const std::string_view name = key;
    const bool known = std::any_of(std::begin(kTitlePageFields), std::end(kTitlePageFields),
                                   [name](const TitlePageField& f) { return f.json_key == name; });
    if (!known && item.is_string()) page.more.push_back({key, item.get<std::string>()});
  }
  page = clean_title_page(page);
  if (title_page_is_empty(page)) return std::nullopt;
  return page;
}

// Known fields go first. An entry in `more` whose key is already present is skipped, so it cannot
// replace a known field, and of two equal `more` keys the first wins.
Value title_page_value(const TitlePage& page) {
  Value v = Value::object();
  for (const auto& field : kTitlePageFields) {
    if (const auto& s = page.*field.member) v[std::string(field.json_key)] = *s;
  }
  for (const TitlePageEntry& entry : page.more) {
    if (!v.contains(entry.key)) v[entry.key] = entry.value;
  }
  return v;
}

namespace {

// Maps position keys to set ids, dropping entries whose key is not canonical or whose id is
// invalid. For example, {"3":2,"03":2,"4":0} gives {3: 2}.
std::map<std::size_t, int> set_map_from(const Value* value) {
  std::map<std::size_t, int> map;
  if (value == nullptr || !value->is_object()) return map;
  for (const auto& [key, item] : value->items()) {
    const auto position = position_from_key(key);
    const auto id = set_id_from(&item);
    if (position && id) map[*position] = *id;
  }
  return map;
}

// std::to_string writes the canonical form that position_from_key reads back.
Value set_map_value(const std::map<std::size_t, int>& map) {
  Value v = Value::object();
  for (const auto& [position, id] : map) v[std::to_string(position)] = id;
  return v;
}

}  // namespace

// Reuses read_script_fields through a scratch Script, then moves its three fields across. Empty
// language codes and non-string words are dropped.
Sidecar sidecar_from(const Value& value) {
  Sidecar sidecar;
  sidecar.revision = set_map_from(member(value, "revision"));
  sidecar.deleted_before = set_map_from(member(value, "deletedBefore"));
  Script fields;
  read_script_fields(value, fields);
  sidecar.revisions = std::move(fields.revisions);
  sidecar.scene_numbers_locked = fields.scene_numbers_locked;
  sidecar.locked_pages = std::move(fields.locked_pages);
  if (const Value* lang = member(value, "lang"); lang != nullptr && lang->is_object()) {
    for (const auto& [key, code] : lang->items()) {
      const auto position = position_from_key(key);
      if (!position || !code.is_string()) continue;
      const auto& text = code.get_ref<const std::string&>();
      if (!text.empty()) sidecar.lang[*position] = text;
    }
  }
  if (const Value* words = member(value, "words"); words != nullptr && words->is_array()) {
    for (const Value& word : *words) {
      if (word.is_string()) sidecar.words.push_back(word.get<std::string>());
    }
  }
  return sidecar;
}

// "version" and "lang" are always written, even when lang is empty; the other keys only when
// non-empty. The fields are copied into a scratch Script so put_script_fields can be shared.
Value sidecar_value(const Sidecar& sidecar) {
  Value lang = Value::object();
  for (const auto& [position, code] : sidecar.lang) lang[std::to_string(position)] = code;
  Value v = Value::object();
  v["version"] = 1;
  v["lang"] = std::move(lang);
  if (!sidecar.revision.empty()) v["revision"] = set_map_value(sidecar.revision);
  if (!sidecar.deleted_before.empty()) v["deletedBefore"] = set_map_value(sidecar.deleted_before);
  Script fields;
  fields.revisions = sidecar.revisions;
  fields.scene_numbers_locked = sidecar.scene_numbers_locked;
  fields.locked_pages = sidecar.locked_pages;
  put_script_fields(v, fields);
  if (!sidecar.words.empty()) v["words"] = sidecar.words;
  return v;
}

// Needs a string "at" and an array "script"; a missing title takes fallback_title. Ids are removed
// because the history form carries none, which is also why they are not made unique.
std::optional<HistoryEntry> history_entry_from(const Value& value,
                                               std::string_view fallback_title) {
  const std::string* at = string_member(value, "at");
  const Value* script = member(value, "script");
  if (at == nullptr || script == nullptr || !script->is_array()) return std::nullopt;
  HistoryEntry entry;
  entry.at = *at;
  const std::string* title = string_member(value, "title");
  entry.title = title != nullptr ? *title : std::string(fallback_title);
  entry.script = elements_from(*script, false);
  for (auto& element : entry.script) element.id.reset();
  return entry;
}

Value history_entry_value(const HistoryEntry& entry) {
  Value script = Value::array();
  for (const auto& element : entry.script) script.push_back(history_element(element));
  Value v = Value::object();
  v["at"] = entry.at;
  v["title"] = entry.title;
  v["script"] = std::move(script);
  return v;
}

bool is_known_record_key(std::string_view key) {
  for (auto known : kKnownRecordKeys) {
    if (key == known) return true;
  }
  return false;
}

// Each key outside kKnownRecordKeys is kept as its JSON text; a non-object gives no fields.
std::vector<ExtraField> extra_fields(const Value& object) {
  std::vector<ExtraField> extra;
  if (!object.is_object()) return extra;
  for (const auto& [key, value] : object.items()) {
    if (!is_known_record_key(key)) extra.push_back(ExtraField{key, stringify(value)});
  }
  return extra;
}

}  // namespace json

namespace {

using json::Value;

// Text that does not parse becomes a default Value, so each reader takes its empty or nothing
// path.
Value parsed_or_null(std::string_view text) {
  return json::parse(text).value_or(Value());
}

// One element at a time: a feature-length list held as one JSON tree costs many times its text.
void append_page_elements(std::string& out, const ElementList& elements) {
  out += '[';
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out += ',';
    json::append_value(out, json::page_element(elements[i]));
  }
  out += ']';
}

Value version_value(const Version& version) {
  Value v = Value::object();
  v["at"] = version.at;
  v["title"] = version.title;
  v["fountain"] = version.fountain;
  v["sidecar"] = json::sidecar_value(version.sidecar);
  return v;
}

}  // namespace

std::optional<Element> read_stored_element(std::string_view text) {
  return json::element_from(parsed_or_null(text));
}

// Of the element-list readers, only this one makes ids unique.
ElementList read_stored_elements(std::string_view text) {
  return json::elements_from(parsed_or_null(text), true);
}

std::string stored_element_json(const Element& element) {
  return json::stringify(json::stored_element(element));
}

std::string stored_elements_json(const ElementList& elements) {
  return json::stringify(json::stored_elements(elements));
}

std::string history_element_json(const Element& element) {
  return json::stringify(json::history_element(element));
}

std::string title_page_json(const TitlePage& page) {
  return json::stringify(json::title_page_value(page));
}

std::optional<TitlePage> read_title_page_json(std::string_view text) {
  return json::title_page_from(parsed_or_null(text));
}

std::string sidecar_json(const Sidecar& sidecar) {
  return json::stringify(json::sidecar_value(sidecar));
}

Sidecar read_sidecar_json(std::string_view text) {
  return json::sidecar_from(parsed_or_null(text));
}

std::string versions_json(const std::vector<Version>& versions) {
  Value array = Value::array();
  for (const auto& version : versions) array.push_back(version_value(version));
  return json::stringify(array);
}

// Items lacking a string "at" or "fountain" are skipped. A missing title becomes empty and a
// missing sidecar a default Sidecar.
std::vector<Version> read_versions_json(std::string_view text) {
  std::vector<Version> versions;
  const Value value = parsed_or_null(text);
  if (!value.is_array()) return versions;
  for (const auto& item : value) {
    const std::string* at = json::string_member(item, "at");
    const std::string* fountain = json::string_member(item, "fountain");
    if (at == nullptr || fountain == nullptr) continue;
    const std::string* title = json::string_member(item, "title");
    const Value* sidecar = json::member(item, "sidecar");
    versions.push_back(Version{*at, title != nullptr ? *title : std::string(), *fountain,
                               sidecar != nullptr ? json::sidecar_from(*sidecar) : Sidecar{}});
  }
  return versions;
}

// Keys are written in this order: title, titlePage, elements, pad, script fields, extra, history.
std::string script_document_json(const ScriptDocument& document) {
  const Script& script = document.script;
  std::string out;
  // Grown by doubling, the text would at times be held twice over.
  std::size_t estimate = 256;
  // For two elements of 10 and 30 characters, the estimate is 256 + 138 + 158 = 552 bytes.
  for (const auto& element : script.elements) estimate += element.text.size() + 128;
  out.reserve(estimate);
  out += "{\"title\":";
  json::append_string(out, script.title);
  if (!title_page_is_empty(script.title_page)) {
    out += ",\"titlePage\":";
    json::append_value(out, json::title_page_value(clean_title_page(*script.title_page)));
  }
  out += ",\"elements\":";
  append_page_elements(out, script.elements);
  if (!pad_is_empty(script.pad)) {
    out += ",\"pad\":";
    append_page_elements(out, *script.pad);
  }
  {
    // The script fields are built in a small object and then copied key by key, so they sit at the
    // top level beside the streamed keys.
    Value fields = Value::object();
    json::put_script_fields(fields, script);
    for (const auto& [key, value] : fields.items()) {
      out += ',';
      json::append_string(out, key);
      out += ':';
      json::append_value(out, value);
    }
  }
  // Extra fields with a record key, or whose stored text no longer parses, are left out.
  Value extra = Value::object();
  for (const auto& field : script.extra) {
    if (json::is_known_record_key(field.key)) continue;
    if (auto value = json::parse(field.json)) extra[field.key] = std::move(*value);
  }
  if (!extra.empty()) {
    out += ",\"extra\":";
    json::append_value(out, extra);
  }
  if (!document.history.empty()) {
    out += ",\"history\":[";
    for (std::size_t i = 0; i < document.history.size(); ++i) {
      if (i > 0) out += ',';
      json::append_value(out, json::history_entry_value(document.history[i]));
    }
    out += ']';
  }
  out += '}';
  return out;
}

// Writes the script with an empty history.
std::string script_document_json(const Script& script) {
  return script_document_json(ScriptDocument{script, {}});
}

// A non-object gives a default document. Members that are absent or invalid keep their defaults.
ScriptDocument read_script_document_json(std::string_view text) {
  ScriptDocument document;
  const Value value = parsed_or_null(text);
  if (!value.is_object()) return document;
  Script& script = document.script;
  if (const std::string* title = json::string_member(value, "title")) script.title = *title;
  if (const Value* page = json::member(value, "titlePage")) {
    script.title_page = json::title_page_from(*page);
  }
  if (const Value* elements = json::member(value, "elements")) {
    script.elements = json::elements_from(*elements, false);
  }
  // A pad is kept only when pad_is_empty finds something in it.
  if (const Value* pad = json::member(value, "pad"); pad != nullptr && pad->is_array()) {
    ElementList list = json::elements_from(*pad, false);
    if (!pad_is_empty(list)) script.pad = std::move(list);
  }
  json::read_script_fields(value, script);
  if (const Value* extra = json::member(value, "extra")) {
    script.extra = json::extra_fields(*extra);
  }
  if (const Value* history = json::member(value, "history");
      history != nullptr && history->is_array()) {
    for (const auto& item : *history) {
      // The title must already be read, since it is the fallback for entries without one.
      if (auto entry = json::history_entry_from(item, script.title)) {
        document.history.push_back(std::move(*entry));
      }
    }
  }
  return document;
}

std::optional<Revisions> read_revisions_json(std::string_view text) {
  return json::revisions_from(parsed_or_null(text));
}

std::optional<std::vector<LockedPage>> read_locked_pages_json(std::string_view text) {
  return json::locked_pages_from(parsed_or_null(text));
}

std::string locked_pages_json(const std::vector<LockedPage>& pages) {
  return json::stringify(json::locked_pages_value(pages));
}

// Writes the page form directly, without building a tree for the whole list.
std::string element_list_json(const ElementList& elements) {
  std::string out;
  append_page_elements(out, elements);
  return out;
}

ElementList read_element_list_json(std::string_view text) {
  return json::elements_from(parsed_or_null(text), false);
}

// Returns the parsed text written back out by stringify, or nothing when the text does not parse.
std::optional<std::string> normalize_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::nullopt;
  return json::stringify(*value);
}

namespace {

// The four whitespace bytes JSON allows between tokens.
bool is_json_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Items nest far less deeply in an element list; a list that nests deeper is read whole.
constexpr int kMaxItemDepth = 32;

// Where each item of the JSON array `text` lies, found without reading the items: between
// the separators, trimmed. Nothing when the text is not an array in this plain form, so
// that it is read whole; an item that is not valid JSON is found when it is read.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> array_items(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> items;
  std::size_t i = 0;
  const std::size_t n = text.size();
  const auto skip_space = [&] {
    while (i < n && is_json_space(text[i])) ++i;
  };
  skip_space();
  // The text must start with '[' after optional whitespace.
  if (i == n || text[i] != '[') return std::nullopt;
  ++i;
  skip_space();
  if (i < n && text[i] == ']') {
    ++i;
  } else {
    for (;;) {
      skip_space();
      // An item read alone may begin with a byte order mark; one inside an array may not.
      if (i == n || text[i] == '\xEF') return std::nullopt;
      const std::size_t begin = i;
      int depth = 0;
      for (; i < n; ++i) {
        const char c = text[i];
        // Skips the body of a string, stepping over each escaped byte, so quotes, brackets and
        // commas inside strings do not count.
        if (c == '"') {
          for (++i; i < n && text[i] != '"'; ++i) {
            if (text[i] == '\\') ++i;
          }
          if (i >= n) return std::nullopt;
        } else if (c == '{' || c == '[') {
          // Too deep a nesting gives up on splitting rather than tracking it.
          if (++depth > kMaxItemDepth) return std::nullopt;
        } else if (c == '}' || c == ']') {
          // A closer at depth 0 is the array's own ']', which ends the last item.
          if (depth == 0) break;
          --depth;
        } else if (c == ',' && depth == 0) {
          break;
        }
      }
      // Running off the end means an unclosed bracket or a missing ']'.
      if (i == n) return std::nullopt;
      std::size_t end = i;
      while (end > begin && is_json_space(text[end - 1])) --end;
      // An empty item, as in "[1,,2]" or "[1,]", sends the text to the whole-text reader.
      if (end == begin) return std::nullopt;
      items.emplace_back(begin, end - begin);
      if (text[i++] == ',') continue;
      // Stops at a stray '}' at depth 0, as in "[1}".
      if (text[i - 1] != ']') return std::nullopt;
      break;
    }
  }
  // Only whitespace may follow the closing ']'. For "[ {\"a\":1} , 2 ]" the spans are (2, 7) and
  // (12, 1).
  skip_space();
  if (i != n) return std::nullopt;
  return items;
}

}  // namespace

// Clears the cache, so the next read parses every item.
void ElementListReader::forget() {
  text_.clear();
  spans_.clear();
  items_.clear();
}

// Items are compared to the cached ones by exact text from both ends, and only the middle is
// parsed. With 5 cached items and 6 new ones that insert an item at index 2, front is 2 and back
// is 3, so only new item 2 is parsed. The bound front + back keeps the two runs from overlapping
// in either list.
ElementList ElementListReader::read(std::string_view json) {
  const auto found = array_items(json);
  if (!found) {
    forget();
    return read_element_list_json(json);
  }
  std::vector<Span> spans;
  spans.reserve(found->size());
  for (const auto& [begin, size] : *found) spans.push_back({begin, size});
  // Views the previous text before text_ is replaced further down.
  const std::string_view last(text_);
  const auto same = [&](std::size_t item, std::size_t last_item) {
    return json.substr(spans[item].begin, spans[item].size) ==
           last.substr(spans_[last_item].begin, spans_[last_item].size);
  };
  const std::size_t count = spans.size();
  const std::size_t last_count = spans_.size();
  std::size_t front = 0;
  while (front < count && front < last_count && same(front, front)) ++front;
  std::size_t back = 0;
  while (front + back < count && front + back < last_count &&
         same(count - 1 - back, last_count - 1 - back)) {
    ++back;
  }
  // Items without text stay as empty slots, so cached results keep the same positions as spans_.
  std::vector<std::optional<Element>> items;
  items.reserve(count);
  // Reused results are moved out of items_, which is replaced or cleared before the function
  // returns.
  for (std::size_t i = 0; i < front; ++i) items.push_back(std::move(items_[i]));
  for (std::size_t i = front; i < count - back; ++i) {
    const std::optional<json::Value> value =
        json::parse(json.substr(spans[i].begin, spans[i].size));
    // One item that is not JSON makes the whole text none, which reads as no elements.
    if (!value) {
      forget();
      return read_element_list_json(json);
    }
    items.push_back(json::element_from(*value));
  }
  for (std::size_t i = last_count - back; i < last_count; ++i)
    items.push_back(std::move(items_[i]));
  // The text is copied so the stored spans index into the reader's own copy.
  text_.assign(json);
  spans_ = std::move(spans);
  items_ = std::move(items);
  ElementList elements;
  elements.reserve(items_.size());
  // Elements are copied out, and items_ keeps them for the next call.
  for (const auto& item : items_) {
    if (item) elements.push_back(*item);
  }
  return elements;
}

}  // namespace fennel
