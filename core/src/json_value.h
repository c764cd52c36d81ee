// JSON values inside the core: parsing with JavaScript's JSON.parse semantics and
// writing with JSON.stringify's exact output. Internal; callers see JSON text only.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fennel/json_shapes.h"
#include "fennel/model.h"

namespace fennel::json {

using Value = nlohmann::ordered_json;

// Nothing when the text is not JSON (or nests deeper than any stored shape could).
// A repeated key keeps its first position and its last value, as JSON.parse does.
std::optional<Value> parse(std::string_view text);
// As `parse`, for when only the top level matters: the top-level members named in `skipped`
// are checked for form but read as empty, which spares building what they hold.
std::optional<Value> parse_skipping(std::string_view text,
                                    std::span<const std::string_view> skipped);

// JSON.stringify without indentation.
std::string stringify(const Value& value);
void append_value(std::string& out, const Value& value);
void append_string(std::string& out, std::string_view s);

// Member lookup that never throws; nothing when `object` is not an object or lacks the key.
const Value* member(const Value& object, std::string_view key);
const std::string* string_member(const Value& object, std::string_view key);

std::optional<Element> element_from(const Value& value);
// Items that fail are dropped; `unique` makes ids unique afterwards.
ElementList elements_from(const Value& value, bool unique);
Value stored_element(const Element& element);
Value history_element(const Element& element);
Value page_element(const Element& element);
Value stored_elements(const ElementList& elements);

std::optional<TitlePage> title_page_from(const Value& value);
Value title_page_value(const TitlePage& page);

// A revision set's id as stored: an integer from 1; nothing for anything else.
std::optional<int> set_id_from(const Value* value);
std::optional<Revisions> revisions_from(const Value& value);
Value revisions_value(const Revisions& revisions);
std::optional<std::vector<LockedPage>> locked_pages_from(const Value& value);
Value locked_pages_value(const std::vector<LockedPage>& pages);
// The script's revision sets and locks, as members of a record, a document or a sidecar;
// each is written only when present, so a script without them keeps its old form.
void read_script_fields(const Value& object, Script& script);
void put_script_fields(Value& object, const Script& script);

Sidecar sidecar_from(const Value& value);
Value sidecar_value(const Sidecar& sidecar);

std::optional<HistoryEntry> history_entry_from(const Value& value, std::string_view fallback_title);
Value history_entry_value(const HistoryEntry& entry);

// The further keys of a read record, in the order read.
std::vector<ExtraField> extra_fields(const Value& object);
bool is_known_record_key(std::string_view key);

// Number checks as JavaScript sees them (integers and floats are one kind).
bool is_number(const Value& value);
double number_of(const Value& value);

}  // namespace fennel::json
