/*
 * Checks the script analysis functions against hand-built element lists and tables of inputs. The
 * functions covered are word counting, cue base names, locations taken from scene headings, and
 * the speaker, scene, location and language totals that analyze builds. It also covers the JSON
 * those totals are written to, eighths text and language display names. Each table test streams
 * its input into the failure message, so a failing row names itself. The el helper sets only type,
 * text and optional language, and leaves every other Element member at its default.
 */
#include "fennel/analysis.h"

#include <gtest/gtest.h>

#include <string>

namespace fennel {
namespace {

using T = ElementType;

Element el(T type, std::string text, std::optional<std::string> lang = std::nullopt) {
  Element e;
  e.type = type;
  e.text = std::move(text);
  e.lang = std::move(lang);
  return e;
}

TEST(Analysis, WordCounts) {
  // Words are runs between white space, and the no-break space U+00A0 counts as white space next
  // to newline and tab. Empty or all-blank text gives zero. The last row has three space-separated
  // words in a script without letter case, and it still counts three.
  const std::pair<std::string_view, int> rows[] = {
      {"", 0},
      {"  \n\t ", 0},
      {"one", 1},
      {"  two   words ", 2},
      {"line\nbreak\u00a0and nbsp", 4},
      {"നീ എവിടെ പോയി", 3},
  };
  for (const auto& [text, words] : rows) EXPECT_EQ(word_count(text), words) << text;
}

TEST(Analysis, CueBaseNames) {
  // Only one trailing parenthesised extension is removed, with or without a space before it, and
  // outer white space is trimmed. So "ANNA (V.O.) (CONT'D)" loses only "(CONT'D)". A cue that is
  // all extension gives an empty name. An unclosed "(" is kept, and a parenthesis in the middle of
  // the name is left alone.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"RAVI (V.O.)", "RAVI"},
      {"  ANNA  ", "ANNA"},
      {"ANNA (V.O.) (CONT'D)", "ANNA (V.O.)"},
      {"RAVI(O.S.)  ", "RAVI"},
      {"(V.O.)", ""},
      {"ANNA (", "ANNA ("},
      {"MARY (JANE) SMITH", "MARY (JANE) SMITH"},
  };
  for (const auto& [cue, base] : rows) EXPECT_EQ(cue_base_name(cue), base) << cue;
}

TEST(Analysis, Locations) {
  // The prefixes INT, EXT, INT./EXT., EXT/INT, I/E and EST are removed with or without their dot
  // and in either case. The text after the last spaced dash is dropped, whether the dash is a
  // hyphen, an en dash or an em dash. A word that only begins like a prefix (INTERIOR) stays, and
  // so does a bare prefix. A hyphen inside a word, or a dash with nothing before it, is not a
  // separator.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"INT. KITCHEN - NIGHT", "KITCHEN"},
      {"EXT. KITCHEN — DAY", "KITCHEN"},
      {"INT. HOUSE - KITCHEN - NIGHT", "HOUSE - KITCHEN"},
      {"INT.", "INT."},
      {"  int kitchen – dawn ", "kitchen"},
      {"INT./EXT. CAR - MOVING", "CAR"},
      {"ext/int car", "car"},
      {"I/E TRAIN - DAY", "TRAIN"},
      {"EST. CHENNAI", "CHENNAI"},
      {"INTERIOR HALL", "INTERIOR HALL"},
      {"INT. BEACH-FRONT", "BEACH-FRONT"},
      {"INT. - NIGHT", "- NIGHT"},
      {"ചായക്കട - രാത്രി", "ചായക്കട"},
  };
  for (const auto& [heading, location] : rows) EXPECT_EQ(location_of(heading), location) << heading;
}

TEST(Analysis, SpeakersScenesAndLanguages) {
  // The first action comes before any heading, so it adds to action_words but belongs to no scene.
  // The dialogue after the second heading has no cue of its own and is still credited to the last
  // cue. "ANNA" and "Anna" stay separate speakers.
  const ElementList elements = {
      el(T::Action, "Before any scene."),
      el(T::SceneHeading, "INT. KITCHEN - NIGHT"),
      el(T::Character, "ANNA (V.O.)"),
      el(T::Dialogue, "One two three.", "en"),
      el(T::Action, "She waits there."),
      el(T::SceneHeading, " EXT. KITCHEN — DAY "),
      el(T::Dialogue, "Still Anna speaking.", "en"),  // no new cue: still ANNA
      el(T::Character, "RAVI"),
      el(T::Parenthetical, "(quietly)"),
      el(T::Lyric, "ലാ ലാ", "ml"),
      el(T::Character, "ANNA"),
      el(T::Dialogue, "Yes.", "en"),
      el(T::Character, "Anna"),
      el(T::Dialogue, "No."),
      el(T::SceneHeading, "INT. HALL - DAY"),
      el(T::Transition, "CUT TO:"),
  };
  const Analysis a = analyze(elements);

  // Cues merge on their base name, so "ANNA (V.O.)" and "ANNA" are one speaker with 3 + 3 + 1 = 7
  // words over 3 lines. The lyric under RAVI counts as his line with 2 words, and the
  // parenthetical counts for nothing. That gives 7 + 2 + 1 = 10 dialogue words and a top share of
  // 7 / 10 = 0.7.
  ASSERT_EQ(a.speakers.size(), 3u);
  EXPECT_EQ(a.speakers[0].name, "ANNA");
  EXPECT_EQ(a.speakers[0].lines, 3);
  EXPECT_EQ(a.speakers[0].words, 7);
  // Ties of one line each, alphabetically with case set aside.
  EXPECT_EQ(a.speakers[1].name, "Anna");
  EXPECT_EQ(a.speakers[2].name, "RAVI");
  EXPECT_EQ(a.speakers[2].words, 2);
  EXPECT_EQ(a.dialogue_words, 10);
  EXPECT_DOUBLE_EQ(a.speakers[0].share, 0.7);
  // The two actions have 3 + 3 words; the transition's words are not action words.
  EXPECT_EQ(a.action_words, 6);

  // A scene runs from its heading to the next one, and its heading is stored trimmed. Scene 0
  // holds the cue, the dialogue and the action: 3 elements and 2 + 3 + 3 = 8 words. Scene 1 holds
  // the eight elements through "No.", and scene 2 holds only the transition.
  ASSERT_EQ(a.scenes.size(), 3u);
  EXPECT_EQ(a.scenes[1].heading, "EXT. KITCHEN — DAY");
  EXPECT_EQ(a.scenes[0].elements, 3);
  EXPECT_EQ(a.scenes[0].words, 8);  // the heading's own words are not counted
  EXPECT_EQ(a.scenes[1].elements, 8);
  EXPECT_EQ(a.scenes[2].elements, 1);
  // Each of these short scenes is estimated at one minute rather than zero.
  for (const SceneStats& s : a.scenes) EXPECT_EQ(s.est_minutes, 1);

  // The hyphen heading and the em-dash heading both reduce to KITCHEN, so they make one location
  // with two scenes.
  ASSERT_EQ(a.locations.size(), 2u);
  EXPECT_EQ(a.locations[0].name, "KITCHEN");
  EXPECT_EQ(a.locations[0].scenes, 2);
  EXPECT_EQ(a.locations[1].name, "HALL");

  // Most words first.
  ASSERT_EQ(a.languages.size(), 3u);
  // Only speech words are counted by language: en has 3 + 3 + 1 = 7 and ml has 2. "No." has no
  // language and forms the unset entry, with a share of 1 / 10 = 0.1. Cue words are left out.
  EXPECT_EQ(a.languages[0].lang, "en");
  EXPECT_EQ(a.languages[0].words, 7);
  EXPECT_EQ(a.languages[1].lang, "ml");
  EXPECT_EQ(a.languages[2].lang, std::nullopt);
  EXPECT_DOUBLE_EQ(a.languages[2].share, 0.1);
}

TEST(Analysis, SceneMinutesFollowTheLineEstimate) {
  // Sixty one-line actions, each with its blank line: 121 estimated lines with the heading.
  ElementList elements = {el(T::SceneHeading, "INT. ROOM - DAY")};
  // Each action is 61 characters long. The first scene's estimate reaches 121 lines and rounds to
  // 2 minutes, while the last scene holds only its heading and still gets 1.
  for (int i = 0; i < 60; ++i) elements.push_back(el(T::Action, std::string(61, 'x')));
  elements.push_back(el(T::SceneHeading, "INT. HALL - DAY"));
  const Analysis a = analyze(elements);
  ASSERT_EQ(a.scenes.size(), 2u);
  EXPECT_EQ(a.scenes[0].est_minutes, 2);
  EXPECT_EQ(a.scenes[1].est_minutes, 1);
}

TEST(Analysis, ActionOnlyAndEmpty) {
  // Without a heading there is no scene, even though the action's word is counted.
  const Analysis a = analyze({el(T::Action, "Rain.")});
  EXPECT_TRUE(a.speakers.empty());
  EXPECT_TRUE(a.languages.empty());
  EXPECT_TRUE(a.scenes.empty());
  EXPECT_EQ(a.action_words, 1);
  // An empty analysis still writes every key, with empty arrays and zero totals.
  EXPECT_EQ(analysis_json(analyze({})),
            R"({"speakers":[],"scenes":[],"locations":[],"dialogueWords":0,)"
            R"("actionWords":0,"languages":[]})");
}

TEST(Analysis, JsonShape) {
  // Shares are words over dialogue words: X has 3 / 4 = 0.75 and Y has 1 / 4. The languages list
  // the unset 3 words before ta's 1, so the larger count comes first. Scene words include the cue
  // words: 1 + 3 + 1 + 1 = 6 over four elements.
  Analysis a =
      analyze({el(T::SceneHeading, "INT. A - DAY"), el(T::Character, "X"), el(T::Dialogue, "a b c"),
               el(T::Character, "Y"), el(T::Dialogue, "d", "ta")});
  // eighths is set by hand, so the JSON is checked to write the value it holds.
  a.scenes[0].eighths = 3;
  EXPECT_EQ(
      analysis_json(a),
      R"({"speakers":[{"name":"X","lines":1,"words":3,"share":0.75},)"
      R"({"name":"Y","lines":1,"words":1,"share":0.25}],)"
      R"("scenes":[{"n":1,"heading":"INT. A - DAY","elements":4,"words":6,"estMinutes":1,"eighths":3}],)"
      R"("locations":[{"name":"A","scenes":1}],"dialogueWords":4,"actionWords":0,)"
      R"("languages":[{"lang":null,"words":3,"share":0.75},{"lang":"ta","words":1,"share":0.25}]})");
}

TEST(Analysis, EighthsText) {
  // Whole pages print on their own and a remainder prints as n/8 after the whole part, so 11 = 8 +
  // 3 gives "1 3/8". Zero prints as "0".
  const std::pair<int, std::string_view> rows[] = {{1, "1/8"},    {4, "4/8"}, {8, "1"},
                                                   {11, "1 3/8"}, {16, "2"},  {0, "0"}};
  for (const auto& [eighths, text] : rows) EXPECT_EQ(eighths_text(eighths), text);
}

TEST(Analysis, LanguageNames) {
  // Known codes map to English names, an unknown code comes back as given, and an absent language
  // reads "Unset".
  EXPECT_EQ(language_name("ml"), "Malayalam");
  EXPECT_EQ(language_name("te"), "Telugu");
  EXPECT_EQ(language_name("fr"), "fr");
  EXPECT_EQ(language_name(std::nullopt), "Unset");
}

}  // namespace
}  // namespace fennel
