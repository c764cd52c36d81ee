// The ".fennel" project file and the two older shapes left in the page's store.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/json_shapes.h"
#include "fennel/model.h"

namespace fennel {

inline constexpr std::string_view kAppName = "fennel";
inline constexpr std::string_view kAppVersion = FENNEL_VERSION;

struct ProjectFile {
  Script script;
  std::vector<HistoryEntry> history;
  // The file's own fields, when strings; opening a file does not use them.
  std::optional<std::string> id;
  std::optional<std::string> created;
  std::optional<std::string> modified;
};

// By name (".fennel" in any case) or by the signature at the start of the text.
bool is_project_file(std::string_view name, std::string_view text);

// Nothing when the text is not JSON or fails the record test.
std::optional<ProjectFile> read_project_file(std::string_view text);

// The file text with its fixed layout. Further keys of the document are not written.
std::string write_project_file(const Script& script, std::string_view id,
                               const std::vector<HistoryEntry>& history, std::string_view modified);

// Versions sorted oldest first and read back with the body reader, ids dropped.
std::vector<HistoryEntry> history_from_versions(std::vector<Version> versions);
// Each entry written with the body writer, for storing as versions.
std::vector<Version> versions_from_history(const std::vector<HistoryEntry>& history);

// A record of the earlier {"version":1,"fountain":...} shape, or nothing.
std::optional<Script> read_legacy_record(std::string_view json);

// What the legacy single-script key migrates into: title, elements and the time to save at.
struct LegacyScript {
  std::string title;
  ElementList elements;
  std::optional<std::string> saved_at;
};
std::optional<LegacyScript> read_legacy_single(std::string_view json);

}  // namespace fennel
