// The keys under which the page keeps its documents and settings in its key-value store.
// The engine never touches the store, but the keys are part of the stored format: the
// page's copy of this table is written from it by the build.
#pragma once

#include <string_view>

namespace fennel {

struct StorageKey {
  std::string_view name;  // how the page's code names it
  std::string_view key;   // a prefix where the name ends in "Prefix": the script id follows
};

inline constexpr StorageKey kStorageKeys[] = {
    {"library", "fennel.library.v1"},
    {"recordPrefix", "fennel.docs."},
    {"legacySingle", "fennel.doc.v1"},
    {"versionsPrefix", "fennel.snaps."},
    {"view", "fennel.view"},
    {"numbers", "fennel.numbers"},
    {"typewriter", "fennel.typewriter"},
    {"revisionMarks", "fennel.revision-marks"},
    {"paper", "fennel.paper"},
    {"input", "fennel.input"},
    {"inputDigits", "fennel.input.digits"},
    {"spelling", "fennel.spelling"},
    {"spellingEnglish", "fennel.spelling.english"},
    {"pulse", "fennel.pulse"},
    {"updateDismissed", "fennel.update.dismissed"},
};

}  // namespace fennel
