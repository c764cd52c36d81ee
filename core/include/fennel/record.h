// The script record kept in the library ("fennel.docs.<id>") and its index entry.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "fennel/model.h"

namespace fennel {

// A record as read: the document, and the record's own fields when they are strings.
struct StoredRecord {
  Script script;
  std::optional<std::string> id;
  std::optional<std::string> created;
  std::optional<std::string> modified;
};

// Reading a record: nothing unless the value is an object with `format` exactly
// "fennel", a numeric `version` not above 1 and an array `script`.
std::optional<StoredRecord> read_record(std::string_view json);

// The record to save, as compact JSON on one line. `created` comes from the stored
// record when it reads as a record, else it is `now`; further keys come from the
// document, or — when it carries none — from the stored record.
std::string build_record(std::string_view id, const Script& script, std::string_view now,
                         std::optional<std::string_view> stored = std::nullopt);

// The record of a new script (no record stored before it) and the script as that record
// holds it: what `read_record` of the text gives, without reading the text back.
struct NewRecord {
  std::string text;
  std::optional<StoredRecord> record;
};
NewRecord build_new_record(std::string_view id, const Script& script, std::string_view now);

struct IndexEntry {
  std::string id;
  std::string title;
  std::string saved_at;
  int scenes = 0;
  int element_count = 0;
  int est_minutes = 1;
  bool hidden = false;
};

IndexEntry index_entry(std::string_view id, const Script& script, std::string_view saved_at);
// {"id","title","savedAt","scenes","elementCount","estMinutes"} and "hidden":true when set.
std::string index_entry_json(const IndexEntry& entry);

// The stem of exported and backup file names: lower-cased, runs of anything but
// letters, marks and numbers turned into one hyphen; "untitled" when nothing is left.
std::string file_name_stem(std::string_view title);

// A random version-4 UUID in lower-case 8-4-4-4-12 form.
std::string new_script_id();

// ISO 8601 in UTC with milliseconds and a trailing Z.
std::string iso_time(std::chrono::system_clock::time_point time);
std::string iso_time_now();

}  // namespace fennel
