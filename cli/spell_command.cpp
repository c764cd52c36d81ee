#include "spell_command.h"

#include <map>
#include <vector>

#include "build_folders.h"
#include "convert.h"
#include "fennel/json_shapes.h"
#include "fennel/speller.h"

namespace fennel::cli {

namespace {

// "en_US" and "en_GB" are both English.
std::string_view language_of(std::string_view dictionary) {
  return dictionary.substr(0, 2);
}

}  // namespace

int run_spell(const SpellOptions& options, std::ostream& out, std::ostream& err) {
  if (options.english != "en_US" && options.english != "en_GB") {
    err << "fennel: --english takes en_US or en_GB\n";
    return kExitUsage;
  }
  const Result<InputScript> input = read_input(options.input);
  if (!input) {
    err << "fennel: " << input.error() << "\n";
    return kExitFailure;
  }
  if (input->warning) err << "fennel: " << *input->warning << "\n";
  const Script& script = input->script;
  std::vector<std::string> exempt =
      spelling_exemptions(script.elements, script.title, script.title_page);
  for (std::string& word : script_words(script)) exempt.push_back(std::move(word));

  // Only the dictionaries the script needs are read: the first pass names them.
  Speller speller;
  SpellingCheck check = check_spelling(speller, script.elements, exempt, options.english);
  if (!check.missing.empty()) {
    const std::string folder = options.dictionaries.empty()
                                   ? folder_beside_program("dictionaries", "dictionaries")
                                   : options.dictionaries;
    for (const std::string& key : check.missing) {
      if (!speller.load_from(folder, key)) {
        err << "fennel: cannot read the " << key << " dictionary in " << folder << "\n";
        return kExitFailure;
      }
    }
    check = check_spelling(speller, script.elements, exempt, options.english);
  }

  std::map<std::pair<std::string, std::string>, std::vector<std::string>> suggestions;
  auto suggest = [&](const Misspelling& m) -> const std::vector<std::string>& {
    auto [it, fresh] = suggestions.try_emplace({m.dictionary, m.word});
    if (fresh) it->second = speller.suggest(m.dictionary, m.word);
    return it->second;
  };

  if (options.json) {
    std::string text = "[";
    for (const Misspelling& m : check.misspelt) {
      if (text.size() > 1) text += ',';
      text += "{\"element\":" + std::to_string(m.element) + ",\"lang\":";
      append_json_string(text, language_of(m.dictionary));
      text += ",\"dictionary\":";
      append_json_string(text, m.dictionary);
      text += ",\"word\":";
      append_json_string(text, m.word);
      text += ",\"from\":" + std::to_string(m.from) + ",\"to\":" + std::to_string(m.to) +
              ",\"suggestions\":[";
      bool first = true;
      for (const std::string& s : suggest(m)) {
        if (!first) text += ',';
        first = false;
        append_json_string(text, s);
      }
      text += "]}";
    }
    out << text << "]\n";
    return kExitOk;
  }
  if (check.misspelt.empty()) {
    out << "No misspelt words.\n";
    return kExitOk;
  }
  for (const Misspelling& m : check.misspelt) {
    out << m.element << "  " << language_of(m.dictionary) << "  " << m.word;
    const std::vector<std::string>& list = suggest(m);
    for (std::size_t i = 0; i < list.size(); ++i) out << (i == 0 ? "  → " : ", ") << list[i];
    out << "\n";
  }
  return kExitOk;
}

}  // namespace fennel::cli
