/*
 * Exercises Speller and check_spelling against real dictionaries from FENNEL_DICTIONARY_DIR. The
 * tests cover recognition and suggestions in each language, choosing a dictionary by the script a
 * word is written in, exemptions for names, reporting of unloaded dictionaries, and the script's
 * own word list surviving project-file and sidecar round trips. Most tests share one Speller
 * holding every key in kSpellingDictionaries; one builds its own with English only.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fennel/fountain.h"
#include "fennel/json_shapes.h"
#include "fennel/project.h"
#include "fennel/speller.h"

namespace fennel {
namespace {

using T = ElementType;

// A lang of nullopt leaves the element without a language of its own.
Element el(T type, std::string text, std::optional<std::string> lang = std::nullopt) {
  Element e;
  e.type = type;
  e.text = std::move(text);
  e.lang = std::move(lang);
  return e;
}

// Every dictionary is loaded once for the whole suite: the Malayalam one alone takes half a
// second.
Speller& speller() {
  // The lambda runs once, on the first call, and the Speller is never deleted, so it lasts for the
  // whole process. A failed load is recorded by EXPECT_TRUE but does not stop the suite.
  static Speller* shared = [] {
    auto* s = new Speller;
    for (std::string_view key : kSpellingDictionaries) {
      EXPECT_TRUE(s->load_from(FENNEL_DICTIONARY_DIR, std::string(key))) << key;
    }
    return s;
  }();
  return *shared;
}

// Exemptions come from the elements alone, with an empty title and no title page, so speaker names
// are spared; each finding is formatted as "dictionary:word".
std::vector<std::string> misspelt_words(const ElementList& elements,
                                        std::string_view english = "en_US") {
  std::vector<std::string> out;
  const SpellingCheck check =
      check_spelling(speller(), elements, spelling_exemptions(elements, "", std::nullopt), english);
  for (const Misspelling& m : check.misspelt) out.push_back(m.dictionary + ":" + m.word);
  return out;
}

struct LanguageCase {
  const char* dictionary;
  const char* lang;  // the element's language
  const char* known;
  const char* misspelt;
  const char* first_suggestion;
};

// Each row builds a known word, the misspelt word and a full stop. Only the misspelt word may be
// reported, under the row's dictionary, and its first suggestion must match, with at most the
// default 5 suggestions. The same word then appears as a Character cue, which exempts it
// everywhere, including the possessive in an Action element that has no language.
TEST(Spelling, EachLanguageKnowsItsWordsCatchesMisspellingsAndSparesSpeakers) {
  const LanguageCase rows[] = {
      {"en_US", "en", "house", "recieve", "receive"},
      {"en_GB", "en", "colour", "recieve", "receive"},
      {"ml", "ml", "മലയാളം", "അമ്മെ", "അമ്മ"},
      {"hi", "hi", "पानी", "घार", "घर"},
      {"te", "te", "తెలుగు", "ఇల్లూ", "ఇల్లు"},
      {"ta", "ta", "தண்ணீர்", "தண்ணர்", "தண்ணீர்"},
      {"kn", "kn", "ಕನ್ನಡ", "ಬೆಂಗಳುರು", "ಬೆಂಗಳೂರು"},
  };
  for (const LanguageCase& row : rows) {
    SCOPED_TRACE(row.dictionary);
    const std::string line = std::string(row.known) + " " + row.misspelt + ".";
    EXPECT_EQ(misspelt_words({el(T::Dialogue, line, row.lang)}, row.dictionary),
              std::vector<std::string>{std::string(row.dictionary) + ":" + row.misspelt});
    const std::vector<std::string> suggestions = speller().suggest(row.dictionary, row.misspelt);
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front(), row.first_suggestion);
    EXPECT_LE(suggestions.size(), 5u);

    // The same word as a speaker's name is never marked, in the cue or anywhere else.
    const ElementList named = {el(T::Character, row.misspelt, row.lang),
                               el(T::Dialogue, line, row.lang),
                               el(T::Action, std::string(row.misspelt) + "'s " + row.known)};
    EXPECT_EQ(misspelt_words(named, row.dictionary), std::vector<std::string>{});
  }
}

// Every listed word must pass in the Tamil and Kannada dictionaries. rfind with position 0 returns
// 0 only when the .aff text begins with "SET UTF-8\nTRY ".
TEST(Spelling, AspellWordListsReadAsHunspellDictionaries) {
  for (const auto& [key, words] :
       {std::pair<std::string, std::string>{"ta", "அம்மா அக்கா தண்ணீர் தமிழ் வீடு விடு"},
        {"kn", "ಕನ್ನಡ ಮನೆ ನೀರು ಬೆಂಗಳೂರು ಜಾಯಿಕಾಯಿ"}}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(misspelt_words({el(T::Action, words, key)}), std::vector<std::string>{});
    std::ifstream aff(std::string(FENNEL_DICTIONARY_DIR) + "/" + key + ".aff");
    std::stringstream text;
    text << aff.rdbuf();
    EXPECT_EQ(text.str().rfind("SET UTF-8\nTRY ", 0), 0u);
  }
}

// Element 1 has no language, yet its Malayalam word is checked in ml; element 2 is ml, yet its
// English word goes to en_US, and the heading yields nothing. Offsets are UTF-16 units: "Wait, "
// is 6 units and the five-unit Malayalam word ends at 11. In element 2, "അമ്മ, " is 4+2 = 6 units
// and "recieve" is 7 more, so it ends at 13.
TEST(Spelling, EachWordIsCheckedInTheLanguageOfItsScript) {
  // Malayalam under an English heading, English inside a Malayalam line.
  const ElementList elements = {el(T::SceneHeading, "INT. VEEDU - NIGHT"),
                                el(T::Dialogue, "Wait, അമ്മെ!"),
                                el(T::Dialogue, "അമ്മ, recieve ചെയ്തു", "ml")};
  const SpellingCheck check =
      check_spelling(speller(), elements, spelling_exemptions(elements, "", std::nullopt), "en_US");
  ASSERT_EQ(check.misspelt.size(), 2u);
  EXPECT_EQ(check.misspelt[0].element, 1u);
  EXPECT_EQ(check.misspelt[0].dictionary, "ml");
  EXPECT_EQ(check.misspelt[0].word, "അമ്മെ");
  EXPECT_EQ(check.misspelt[0].from, 6u);  // UTF-16 code units, as the editor counts
  EXPECT_EQ(check.misspelt[0].to, 11u);
  EXPECT_EQ(check.misspelt[1].element, 2u);
  EXPECT_EQ(check.misspelt[1].dictionary, "en_US");
  EXPECT_EQ(check.misspelt[1].from, 6u);
  EXPECT_EQ(check.misspelt[1].to, 13u);
}

// Words from the title page's author, the title and the elements are exempted. The lowercase
// "zorblax" still spares "Zorblax" in the dialogue.
TEST(Spelling, NamesHeadingsNumbersAndOwnWordsAreNeverMarked) {
  TitlePage page;
  page.author = "Aarushi Venkatraman";
  const ElementList elements = {
      el(T::SceneHeading, "EXT. PALLIKKARA BEACH - DAY"),
      el(T::Action, "Aarushi walks Pallikkara's 2nd pier, past Thrissurvale."),
      el(T::Dialogue, "Don't go, Venkatraman. Zorblax!"),
  };
  std::vector<std::string> exempt = spelling_exemptions(elements, "Thrissurvale Nights", page);
  exempt.push_back("zorblax");  // the script's own word
  const SpellingCheck check = check_spelling(speller(), elements, exempt, "en_US");
  // The streamed message is evaluated only when the expectation fails, so front() is called only
  // on a non-empty list.
  EXPECT_TRUE(check.misspelt.empty()) << check.misspelt.front().word;
  EXPECT_TRUE(check.missing.empty());

  // Without the exemptions each of those names is caught.
  EXPECT_EQ(check_spelling(speller(), elements, {}, "en_US").misspelt.size(), 6u);
}

// With only en_US loaded, the Tamil and Hindi words are not checked but listed as missing, in
// sorted order, while the English misspelling is still found. Unreadable files make load return
// false.
TEST(Spelling, DictionariesNotLoadedAreReportedNotGuessed) {
  Speller english_only;
  ASSERT_TRUE(english_only.load_from(FENNEL_DICTIONARY_DIR, "en_US"));
  const SpellingCheck check = check_spelling(
      english_only, {el(T::Action, "She says வணக்கம் and नमस्ते to the recieving line")}, {}, "en_US");
  EXPECT_EQ(check.missing, (std::vector<std::string>{"hi", "ta"}));
  ASSERT_EQ(check.misspelt.size(), 1u);
  EXPECT_EQ(check.misspelt[0].word, "recieving");
  EXPECT_FALSE(english_only.load(FENNEL_DICTIONARY_DIR "/nowhere", "x.aff", "x.dic"));
}

// The script's own words live in the extra "words" field as a JSON array. They must come back from
// a written and re-read project file, and from a sidecar once they are set on it.
TEST(Spelling, TheScriptsOwnWordsTravelWithIt) {
  Script script;
  script.title = "Night";
  script.elements = {el(T::Action, "Zorblax waits.")};
  script.extra = {ExtraField{"words", R"(["Zorblax","Kaayal"])"}};
  const std::vector<std::string> words{"Zorblax", "Kaayal"};

  const std::optional<ProjectFile> file =
      read_project_file(write_project_file(script, "id-1", {}, "2026-01-01T00:00:00.000Z"));
  ASSERT_TRUE(file);
  EXPECT_EQ(script_words(file->script), words);

  Sidecar sidecar = write_fountain_body(script.elements).sidecar;
  const std::string without = sidecar_json(sidecar);
  // A sidecar with no words writes no "words" member at all.
  EXPECT_EQ(without, R"({"version":1,"lang":{}})");
  sidecar.words = script_words(script);
  EXPECT_EQ(read_sidecar_json(sidecar_json(sidecar)).words, words);
}

}  // namespace
}  // namespace fennel
