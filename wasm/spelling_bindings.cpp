// The spelling module's entry points: Hunspell and the dictionaries, run by the page in a
// worker of their own. The page hands in a dictionary the first time a script needs it,
// then asks for the misspelt words of a run of elements, and for suggestions on one word.
// Which dictionary a word is looked up in is the engine's rule (fennel/spelling.h), the
// same the command follows.
//
// Text crosses as NUL-terminated UTF-8; every answer is NUL-terminated text from malloc,
// which the caller frees.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/json_shapes.h"
#include "fennel/speller.h"

namespace fennel {
namespace {

using Json = nlohmann::ordered_json;

// Loaded dictionaries stay for the worker's life: loading one takes far longer than a check.
Speller& speller() {
  static Speller shared;
  return shared;
}

char* reply(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::string> string_list(const char* text) {
  std::vector<std::string> out;
  const Json value = Json::parse(std::string_view(text), nullptr, false);
  if (!value.is_array()) return out;
  for (const Json& item : value) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace
}  // namespace fennel

extern "C" {

// A dictionary's .aff and .dic files under its key ("en_US", "ml", ...). Hunspell reads only
// files: the bytes pass through the module's memory file system and are gone once read.
// Answers 1 when the dictionary is loaded.
int fennel_spell_load(const char* key_text, const char* aff, std::uint32_t aff_size,
                      const char* dic, std::uint32_t dic_size) {
  using namespace fennel;
  const std::string key(key_text);
  if (std::find(std::begin(kSpellingDictionaries), std::end(kSpellingDictionaries), key) ==
      std::end(kSpellingDictionaries)) {
    return 0;
  }
  const std::string aff_path = "/tmp/" + key + ".aff";
  const std::string dic_path = "/tmp/" + key + ".dic";
  std::filesystem::create_directories("/tmp");
  std::ofstream(aff_path, std::ios::binary).write(aff, aff_size);
  std::ofstream(dic_path, std::ios::binary).write(dic, dic_size);
  const bool loaded = speller().load(key, aff_path, dic_path);
  std::error_code ignored;
  std::filesystem::remove(aff_path, ignored);
  std::filesystem::remove(dic_path, ignored);
  return loaded ? 1 : 0;
}

// The misspelt words of `elements` (the page's element JSON), words in `exempt` (a JSON array
// of strings) never marked, Latin letters checked in `english` ("en_US" or "en_GB"):
// {"misspelt":[[element,from,to,dictionary],...],"missing":[dictionary,...]}, offsets in
// UTF-16 code units of the element's text; "missing" names the dictionaries not handed in
// yet, whose words went unchecked.
char* fennel_spell_check(const char* elements, const char* exempt, const char* english) {
  using namespace fennel;
  const SpellingCheck check = check_spelling(speller(), read_element_list_json(elements),
                                             string_list(exempt), english_dictionary(english));
  Json misspelt = Json::array();
  for (const Misspelling& m : check.misspelt) {
    misspelt.push_back(Json::array({m.element, m.from, m.to, m.dictionary}));
  }
  return reply(dump(Json{{"misspelt", std::move(misspelt)}, {"missing", check.missing}}));
}

// Up to five suggestions for `word` from the dictionary it was checked in, best first, as a
// JSON array.
char* fennel_spell_suggest(const char* dictionary, const char* word) {
  using namespace fennel;
  return reply(dump(Json(speller().suggest(dictionary, word))));
}

}  // extern "C"
