// Script analysis: who speaks and how much, dialogue by language, dialogue against action,
// locations and scenes, counted from the element list alone. The command and the page
// both take their figures from here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/model.h"

namespace fennel {

struct SpeakerStats {
  std::string name;
  int lines = 0;  // dialogue and lyric elements spoken
  int words = 0;
  double share = 0;  // of all dialogue words
};

struct SceneStats {
  int n = 0;
  std::string heading;  // trimmed
  int elements = 0;     // after the heading, up to the next one
  int words = 0;        // of those elements; the heading's own words are not counted
  int est_minutes = 0;
  // Length on the printed page in eighths of a page, once a layout has measured it.
  std::optional<int> eighths;
};

struct LocationStats {
  std::string name;
  int scenes = 0;
};

struct LanguageStats {
  std::optional<std::string> lang;  // elements without a language tally under none
  int words = 0;
  double share = 0;
};

struct Analysis {
  std::vector<SpeakerStats> speakers;  // most lines first
  std::vector<SceneStats> scenes;      // document order
  std::vector<LocationStats> locations;
  int dialogue_words = 0;
  int action_words = 0;
  std::vector<LanguageStats> languages;
};

// Pieces of the trimmed text between runs of white space.
int word_count(std::string_view text);
// A cue without its last parenthesised extension: "RAVI (V.O.)" -> "RAVI".
std::string cue_base_name(std::string_view cue);
// A heading without its INT./EXT./I/E/EST. prefix and its time of day; the whole
// heading when nothing else would be left.
std::string location_of(std::string_view heading);

Analysis analyze(const ElementList& elements);

// A length in eighths the way a production board writes it: "1 3/8", "4/8", "2".
std::string eighths_text(int eighths);

// "English", "Tamil", ...; any other code as it stands; no language is "Unset".
std::string_view language_name(const std::optional<std::string>& lang);

// {"speakers","scenes","locations","dialogueWords","actionWords","languages"}, each scene
// with "eighths" when it has been measured.
std::string analysis_json(const Analysis& analysis);

}  // namespace fennel
