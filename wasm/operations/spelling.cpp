// Spelling: the words a script exempts and the names of its languages.
#include "fennel/spelling.h"

#include "core_args.h"
#include "fennel/analysis.h"

namespace fennel {

std::vector<CoreOperation> spelling_operations() {
  return {
      {"spellExemptions",
       {{"elements", kElements}, {"title", "string"}, {"titlePage", kTitlePage}},
       "string[]",
       [](const CoreArgs& a) {
         // The exempt words are gathered from the elements, the title and the title page, and sent
         // back as a JSON array of strings.
         return string_list_json(spelling_exemptions(a.elements("elements"), a.text("title"),
                                                     a.title_page("titlePage")));
       }},
      {"languageName",
       {{"lang", "string | null"}},
       "string",
       [](const CoreArgs& a) {
         // A raw JSON null for lang becomes nullopt, so language_name answers for no language. Any
         // other value is read as text.
         return json_text(language_name(
             a.json("lang") == "null" ? std::nullopt : std::optional<std::string>(a.text("lang"))));
       }},
  };
}

}  // namespace fennel
