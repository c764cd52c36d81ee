// Spelling: every word is checked with the dictionary of its own language. A word written in
// the script of its element's language is checked in that language; a word in another script
// in that script's language (Latin letters: English, in the variant the writer chose). The
// script's own speakers, locations and title-page names are never marked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/model.h"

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

// A word to look up, with the index of its element in the list checked.
struct CheckedWord {
  std::size_t element = 0;
  SpellingWord word;
};

// The words of these elements to look up, each in the dictionary it is checked in. Words in
// `exempt` (compared folded to lower case, also without a possessive 's) are left out, and
// character cues, which are names, are not checked.
std::vector<CheckedWord> words_to_check(const ElementList& elements,
                                        const std::vector<std::string>& exempt,
                                        std::string_view english);

}  // namespace fennel
