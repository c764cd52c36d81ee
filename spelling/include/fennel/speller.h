// Hunspell behind the engine's spelling rule: dictionaries loaded by key, each word looked up
// in the dictionary the rule (fennel/spelling.h) picks for it. Kept apart from the core
// library so that only the programs that spell carry Hunspell: the command, and the page's
// spelling worker.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fennel/model.h"
#include "fennel/spelling.h"

class Hunspell;

namespace fennel {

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

// The words words_to_check picks, looked up.
SpellingCheck check_spelling(Speller& speller, const ElementList& elements,
                             const std::vector<std::string>& exempt, std::string_view english);

}  // namespace fennel
