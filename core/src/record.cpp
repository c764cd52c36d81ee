/*
 * Converts a script to and from its stored JSON record and builds the small values kept beside it.
 * record_from checks and reads a record, and record_value writes the known keys. build_record adds
 * the stored record's creation time and unknown keys on a later save. Index entries summarise a
 * script for a listing, and the rest makes a file-name stem, a random id and a UTC timestamp.
 */
#include "fennel/record.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <ctime>

#include "fennel/page_estimates.h"
#include "fennel/text.h"
#include "record_internal.h"

namespace fennel {

// Rejects anything but an object with format "fennel", a numeric version no higher than 1 and a
// script array; a version of 2 fails.
std::optional<StoredRecord> record_from(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  const std::string* format = json::string_member(value, "format");
  const json::Value* version = json::member(value, "version");
  const json::Value* script = json::member(value, "script");
  if (format == nullptr || *format != "fennel") return std::nullopt;
  if (version == nullptr || !json::is_number(*version) || !(json::number_of(*version) <= 1)) {
    return std::nullopt;
  }
  if (script == nullptr || !script->is_array()) return std::nullopt;

  StoredRecord record;
  const std::string* title = json::string_member(value, "title");
  record.script.title = title != nullptr && !title->empty() ? *title : std::string(kUntitled);
  record.script.elements = json::elements_from(*script, true);
  if (const json::Value* page = json::member(value, "titlePage")) {
    record.script.title_page = json::title_page_from(*page);
  }
  if (const json::Value* pad = json::member(value, "pad"); pad != nullptr && pad->is_array()) {
    ElementList list = json::elements_from(*pad, true);
    // A pad with nothing in it is not kept.
    if (!pad_is_empty(list)) record.script.pad = std::move(list);
  }
  json::read_script_fields(value, record.script);
  record.script.extra = json::extra_fields(value);
  // A missing or non-string key gives nothing.
  const auto string_field = [&](std::string_view key) -> std::optional<std::string> {
    const std::string* s = json::string_member(value, key);
    return s != nullptr ? std::optional<std::string>(*s) : std::nullopt;
  };
  record.id = string_field("id");
  record.created = string_field("created");
  record.modified = string_field("modified");
  return record;
}

json::Value record_value(std::string_view id, const Script& script,
                         std::optional<std::string_view> created, std::string_view modified,
                         std::optional<std::string_view> app) {
  // Keys go in this order: format, version, id, title, created, modified, app, titlePage, script,
  // pad, the other script fields, then lockedPages. The optional ones are written only when given
  // or not empty.
  json::Value v = json::Value::object();
  v["format"] = "fennel";
  v["version"] = 1;
  v["id"] = std::string(id);
  v["title"] = script.title;
  if (created) v["created"] = std::string(*created);
  v["modified"] = std::string(modified);
  if (app) v["app"] = std::string(*app);
  if (!title_page_is_empty(script.title_page)) {
    v["titlePage"] = json::title_page_value(clean_title_page(*script.title_page));
  }
  // Ids are made unique on a copy, and that same copy serves the locked pages, so a page's id
  // matches an element written here.
  const ElementList elements = make_ids_unique(script.elements);
  v["script"] = json::stored_elements(elements);
  if (!pad_is_empty(script.pad)) v["pad"] = json::stored_elements(make_ids_unique(*script.pad));
  json::put_script_fields(v, script);
  if (script.locked_pages && !script.locked_pages->empty()) {
    // Pages read from a file are kept by position until their elements have ids.
    std::vector<LockedPage> pages = *script.locked_pages;
    for (LockedPage& page : pages) {
      // A page with no id takes the id of the element at its position; a position past the end
      // leaves it without one.
      if (!page.id && page.at < elements.size()) page.id = elements[page.at].id;
    }
    v["lockedPages"] = json::locked_pages_value(pages);
  }
  return v;
}

std::optional<StoredRecord> read_record(std::string_view text) {
  const auto value = json::parse(text);
  return value ? record_from(*value) : std::nullopt;
}

namespace {

// The record's value: its known keys, then the further keys of `extra` it does not know.
json::Value record_with_extra(std::string_view id, const Script& script, std::string_view created,
                              std::string_view now, const std::vector<ExtraField>& extra) {
  json::Value v = record_value(id, script, created, now, std::nullopt);
  for (const auto& field : extra) {
    // Known keys are skipped so none is written twice, and an extra field whose text does not
    // parse is dropped.
    if (json::is_known_record_key(field.key)) continue;
    if (auto value = json::parse(field.json)) {
      // Appended straight to the object's list, so these keys follow the known ones in their given
      // order.
      static_cast<json::Value::object_t::Container&>(v.get_ref<json::Value::object_t&>())
          .emplace_back(field.key, std::move(*value));
    }
  }
  return v;
}

}  // namespace

// The creation time is the stored record's if it has one, else now. Extra fields come from the
// script unless it has none and a stored record was read: a script with no extra fields, saved
// over a record holding a key foo, keeps foo.
std::string build_record(std::string_view id, const Script& script, std::string_view now,
                         std::optional<std::string_view> stored) {
  // Only the stored record's creation time and further keys are kept, so its elements are
  // passed over rather than read: a save must stay cheap for a long script.
  static constexpr std::array<std::string_view, 2> kElementLists{"script", "pad"};
  std::optional<StoredRecord> previous;
  if (stored) {
    // Stored text that does not parse, or holds no valid record, counts as no previous record.
    if (const auto value = json::parse_skipping(*stored, kElementLists)) {
      previous = record_from(*value);
    }
  }
  std::string created(now);
  if (previous && previous->created) created = *previous->created;
  const std::vector<ExtraField>& extra =
      !script.extra.empty() || !previous ? script.extra : previous->script.extra;

  return json::stringify(record_with_extra(id, script, created, now, extra));
}

NewRecord build_new_record(std::string_view id, const Script& script, std::string_view now) {
  const json::Value v = record_with_extra(id, script, now, now, script.extra);
  // Read from the value the text is written from: a long script's record is not parsed again.
  return NewRecord{json::stringify(v), record_from(v)};
}

IndexEntry index_entry(std::string_view id, const Script& script, std::string_view saved_at) {
  IndexEntry entry;
  entry.id = std::string(id);
  entry.title = script.title;
  entry.saved_at = std::string(saved_at);
  for (const auto& element : script.elements) {
    if (element.type == ElementType::SceneHeading) ++entry.scenes;
  }
  entry.element_count = static_cast<int>(script.elements.size());
  entry.est_minutes = page_estimate(script.elements);
  return entry;
}

std::string index_entry_json(const IndexEntry& entry) {
  json::Value v = json::Value::object();
  v["id"] = entry.id;
  v["title"] = entry.title;
  v["savedAt"] = entry.saved_at;
  v["scenes"] = entry.scenes;
  v["elementCount"] = entry.element_count;
  v["estMinutes"] = entry.est_minutes;
  if (entry.hidden) v["hidden"] = true;
  return json::stringify(v);
}

// Trims and lowercases the title, then joins its runs of word characters with single hyphens,
// dropping other characters at either end: "  My Film: Part 2! " gives my-film-part-2. A title
// with no word character gives the untitled name.
std::string file_name_stem(std::string_view title) {
  const std::u32string lowered = decode_utf8(to_lower(trim(title)));
  std::u32string stem;
  bool pending_hyphen = false;
  for (char32_t c : lowered) {
    if (is_word_char(c)) {
      if (pending_hyphen && !stem.empty()) stem += U'-';
      pending_hyphen = false;
      stem += c;
    } else {
      pending_hyphen = true;
    }
  }
  return stem.empty() ? std::string(kUntitled) : encode_utf8(stem);
}

// Sixteen random bytes written as 36 characters of lowercase hex in groups of 8, 4, 4, 4 and 12,
// with the version and variant bits of a random UUID.
std::string new_script_id() {
  std::array<std::uint8_t, 16> bytes{};
  // getentropy never fails for requests of up to 256 bytes on the systems we build for.
  (void)getentropy(bytes.data(), bytes.size());
  // Version nibble set to 4.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  // Top two bits set to 10 for the variant.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 make the five groups.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0x0F];
  }
  return id;
}

// UTC with milliseconds and a trailing Z. Flooring rather than truncating keeps the millisecond
// part between 0 and 999, even for times before the epoch.
std::string iso_time(std::chrono::system_clock::time_point time) {
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(time);
  const auto secs = std::chrono::floor<std::chrono::seconds>(ms);
  const std::time_t t = std::chrono::system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>((ms - secs).count()));
  return out;
}

std::string iso_time_now() {
  return iso_time(std::chrono::system_clock::now());
}

}  // namespace fennel
