// Spelling: every word is checked with the dictionary of its own language. A word written in
// the script of its element's language is checked in that language; a word in another script
// in that script's language (Latin letters: English, in the variant the writer chose). The
// script's own speakers, locations and title-page names are never marked.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fennel/model.h"

class Hunspell;

namespace fennel {

// Dictionary keys: "en_US", "en_GB", "ml", "hi", "te", "ta", "kn".
inline constexpr std::string_view kSpellingDictionaries[] = {"en_US", "en_GB", "ml", "hi",
                                                             "te",    "ta",    "kn"};
// The English variant a key names; anything else reads as American English.
std::string_view english_dictionary(std::string_view variant);

// A word of an element's text, in UTF-16 code units as the editor counts them, with the
// dictionary it is checked in.
struct SpellingWord {
  std::size_t from = 0;
  std::size_t to = 0;
  std::string text;
  std::string dictionary;
};

// The words of one element worth checking: runs of letters and marks (joiners and
// apostrophes inside them included) in one script with a dictionary. Words holding digits
// are left out, and so is a scene heading's INT./EXT. prefix.
std::vector<SpellingWord> spelling_words(const Element& element, std::string_view english);

// The words never marked in a script: each word of its speakers' names, its locations, its
// title and its title page, folded to lower case.
std::vector<std::string> spelling_exemptions(const ElementList& elements, std::string_view title,
                                             const std::optional<TitlePage>& title_page);

// The script's own words, which the writer added: kept with it under this further key of the
// document (the stored record and the project file carry it, a share its sidecar), an array of
// strings, as the writer added them.
inline constexpr std::string_view kScriptWordsKey = "words";
std::vector<std::string> script_words(const Script& script);

// Dictionaries by key, loaded from files, with each word's answer remembered.
class Speller {
 public:
  Speller();
  ~Speller();
  Speller(const Speller&) = delete;
  Speller& operator=(const Speller&) = delete;

  // False when either file cannot be read.
  bool load(const std::string& key, const std::string& aff_path, const std::string& dic_path);
  // Loads <key>.aff and <key>.dic from `folder`.
  bool load_from(const std::string& folder, const std::string& key);
  bool has(std::string_view key) const;
  bool correct(const std::string& key, const std::string& word);
  // At most `limit`, best first; none from a dictionary that is not loaded.
  std::vector<std::string> suggest(const std::string& key, const std::string& word,
                                   std::size_t limit = 5);

 private:
  struct Dictionary {
    std::unique_ptr<Hunspell> hunspell;
    std::unordered_map<std::string, bool> answers;
  };
  std::map<std::string, Dictionary, std::less<>> dictionaries_;
};

struct Misspelling {
  std::size_t element = 0;
  std::size_t from = 0;  // UTF-16 code units in the element's text
  std::size_t to = 0;
  std::string word;
  std::string dictionary;
};

struct SpellingCheck {
  std::vector<Misspelling> misspelt;
  // Dictionaries the elements need that are not loaded: their words are not checked yet.
  std::vector<std::string> missing;
};

// Words in `exempt` (compared folded to lower case, also without a possessive 's) are never
// marked. Character cues are names and are not checked.
SpellingCheck check_spelling(Speller& speller, const ElementList& elements,
                             const std::vector<std::string>& exempt, std::string_view english);

}  // namespace fennel
