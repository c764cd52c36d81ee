#include "fennel/json_shapes.h"

#include <array>
#include <utility>

#include "json_value.h"

namespace fennel {
namespace json {

namespace {

constexpr std::array<std::string_view, 11> kKnownRecordKeys = {
    "format", "version",   "id",     "title", "created", "modified",
    "app",    "titlePage", "script", "pad",   "history",
};

std::optional<std::size_t> position_from_key(std::string_view key) {
  if (key.empty() || key.size() > 15 || (key.size() > 1 && key[0] == '0')) return std::nullopt;
  std::size_t n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

Value lang_value(const Element& element) {
  return element.lang ? Value(*element.lang) : Value(nullptr);
}

}  // namespace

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
  element.dual = element.type == ElementType::Character && dual != nullptr && dual->is_boolean() &&
                 dual->get<bool>();
  if (const std::string* id = string_member(value, "id"); id != nullptr && !id->empty()) {
    element.id = *id;
  }
  if (element.type == ElementType::SceneHeading) {
    if (const std::string* number = string_member(value, "number")) {
      element.number = written_scene_number(*number);
    }
  }
  return element;
}

ElementList elements_from(const Value& value, bool unique) {
  ElementList elements;
  if (!value.is_array()) return elements;
  elements.reserve(value.size());
  for (const auto& item : value) {
    if (auto element = element_from(item)) elements.push_back(std::move(*element));
  }
  return unique ? make_ids_unique(std::move(elements)) : elements;
}

Value stored_element(const Element& element) {
  Value v = Value::object();
  v["id"] = element.id.value_or("");
  v["type"] = type_key(element.type);
  v["text"] = element.text;
  if (element.lang) v["lang"] = *element.lang;
  if (element.dual) v["dual"] = true;
  if (element.number) v["number"] = *element.number;
  return v;
}

Value history_element(const Element& element) {
  Value v = Value::object();
  v["type"] = type_key(element.type);
  v["text"] = element.text;
  if (element.lang) v["lang"] = *element.lang;
  if (element.dual) v["dual"] = true;
  if (element.number) v["number"] = *element.number;
  return v;
}

Value page_element(const Element& element) {
  Value v = Value::object();
  v["type"] = type_key(element.type);
  v["text"] = element.text;
  v["lang"] = lang_value(element);
  if (element.dual) v["dual"] = true;
  if (element.id) v["id"] = *element.id;
  if (element.number) v["number"] = *element.number;
  return v;
}

Value stored_elements(const ElementList& elements) {
  Value array = Value::array();
  for (const auto& element : elements) array.push_back(stored_element(element));
  return array;
}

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

Sidecar sidecar_from(const Value& value) {
  Sidecar sidecar;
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

Value sidecar_value(const Sidecar& sidecar) {
  Value lang = Value::object();
  for (const auto& [position, code] : sidecar.lang) lang[std::to_string(position)] = code;
  Value v = Value::object();
  v["version"] = 1;
  v["lang"] = std::move(lang);
  if (!sidecar.words.empty()) v["words"] = sidecar.words;
  return v;
}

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

std::string script_document_json(const ScriptDocument& document) {
  const Script& script = document.script;
  std::string out;
  // Grown by doubling, the text would at times be held twice over.
  std::size_t estimate = 256;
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

std::string script_document_json(const Script& script) {
  return script_document_json(ScriptDocument{script, {}});
}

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
  if (const Value* pad = json::member(value, "pad"); pad != nullptr && pad->is_array()) {
    ElementList list = json::elements_from(*pad, false);
    if (!pad_is_empty(list)) script.pad = std::move(list);
  }
  if (const Value* extra = json::member(value, "extra")) {
    script.extra = json::extra_fields(*extra);
  }
  if (const Value* history = json::member(value, "history");
      history != nullptr && history->is_array()) {
    for (const auto& item : *history) {
      if (auto entry = json::history_entry_from(item, script.title)) {
        document.history.push_back(std::move(*entry));
      }
    }
  }
  return document;
}

std::string element_list_json(const ElementList& elements) {
  std::string out;
  append_page_elements(out, elements);
  return out;
}

ElementList read_element_list_json(std::string_view text) {
  return json::elements_from(parsed_or_null(text), false);
}

std::optional<std::string> normalize_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::nullopt;
  return json::stringify(*value);
}

}  // namespace fennel
