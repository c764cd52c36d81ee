/*
 * Puts Hunspell behind a key per dictionary and remembers each word's verdict so repeated words
 * are looked up once. check_spelling walks the words that words_to_check yields. A word whose
 * dictionary is not loaded only adds that key to a sorted, de-duplicated missing list. Any other
 * word the speller rejects becomes a Misspelling with its element index and range.
 */
#include "fennel/speller.h"

#include <fstream>
#include <hunspell.hxx>
#include <set>
#include <utility>

namespace fennel {
namespace {

// Only opening the stream is tested; the file is not parsed here.
bool readable(const std::string& path) {
  std::ifstream file(path);
  return file.good();
}

}  // namespace

Speller::Speller() = default;
Speller::~Speller() = default;

bool Speller::load(const std::string& key, const std::string& aff_path,
                   const std::string& dic_path) {
  // Hunspell reports a missing file only on standard error and carries on empty.
  if (!readable(aff_path) || !readable(dic_path)) return false;
  // Loading a key that is already present replaces its Hunspell and discards the answers
  // remembered for it.
  dictionaries_[key] =
      Dictionary{std::make_unique<Hunspell>(aff_path.c_str(), dic_path.c_str()), {}};
  return true;
}

bool Speller::load_from(const std::string& folder, const std::string& key) {
  return load(key, folder + "/" + key + ".aff", folder + "/" + key + ".dic");
}

bool Speller::has(std::string_view key) const {
  return dictionaries_.find(key) != dictionaries_.end();
}

bool Speller::correct(const std::string& key, const std::string& word) {
  auto it = dictionaries_.find(key);
  // A word from an unloaded dictionary counts as correct; check_spelling asks has() first, so it
  // reports the key as missing instead.
  if (it == dictionaries_.end()) return true;
  // try_emplace inserts a placeholder only the first time a word is seen, and Hunspell is asked
  // only then; later calls return the stored verdict.
  auto [answer, fresh] = it->second.answers.try_emplace(word, false);
  if (fresh) answer->second = it->second.hunspell->spell(word);
  return answer->second;
}

std::vector<std::string> Speller::suggest(const std::string& key, const std::string& word,
                                          std::size_t limit) {
  auto it = dictionaries_.find(key);
  if (it == dictionaries_.end()) return {};
  std::vector<std::string> out = it->second.hunspell->suggest(word);
  // Hunspell's order is kept and only truncated, so a limit of 0 gives an empty list.
  if (out.size() > limit) out.resize(limit);
  return out;
}

SpellingCheck check_spelling(Speller& speller, const ElementList& elements,
                             const std::vector<std::string>& exempt, std::string_view english) {
  SpellingCheck out;
  // A set both removes duplicates and sorts, so the missing keys come out alphabetically, e.g.
  // {"hi","ta"}.
  std::set<std::string> missing;
  for (CheckedWord& checked : words_to_check(elements, exempt, english)) {
    SpellingWord& word = checked.word;
    if (!speller.has(word.dictionary)) {
      missing.insert(word.dictionary);
      continue;
    }
    if (speller.correct(word.dictionary, word.text)) continue;
    // The text and the dictionary are moved out because the word belongs to the returned list and
    // is not used again.
    out.misspelt.push_back(Misspelling{checked.element, word.from, word.to, std::move(word.text),
                                       std::move(word.dictionary)});
  }
  out.missing.assign(missing.begin(), missing.end());
  return out;
}

}  // namespace fennel
