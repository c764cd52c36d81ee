/*
 * Tests for the layout engine, run against the engine from test_engine.h. They lay out element
 * lists and check where lines land (x, y, height, baseline), how blocks split or move between
 * pages, dual columns, scene and page numbers, Indic line boxes, fonts loaded on demand, title
 * pages and the JSON form. Helpers build text of a known length and find lines by element index or
 * by text. The expected numbers assume a 12 pt Latin line with a 7.1953125 pt character advance, a
 * 72 pt top margin, and a text column from 108 to 540 on Letter.
 */
#include "fennel/engine.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <tuple>

#include "test_engine.h"

namespace fennel {
namespace {

using testing::el;
using testing::make_test_engine;
using T = ElementType;

// The distance from a Latin line's top to its baseline. A line at 72 has its baseline at
// 80.63671875.
constexpr double kLatinBaseline = 8.63671875;

// `count` words of 40 letters: one word per line in every box of the script.
std::string one_word_lines(int count) {
  std::string text;
  // Words are joined by single spaces with no leading space, so the word count equals the line
  // count.
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::string(40, 'w');
  return text;
}

// Exactly `length` characters of short words, ending in a letter.
std::string text_of_length(std::size_t length) {
  // Every fifth character is a space, giving four-letter words. For example, length 7 gives "aaaa
  // aa".
  std::string text;
  while (text.size() < length) text += (text.size() % 5 == 4) ? ' ' : 'a';
  // With a length that is a multiple of five the text would end in a space. Length 10 becomes
  // "aaaa aaaaa", which keeps the length exact.
  if (text.back() == ' ') text.back() = 'a';
  return text;
}

// Rebuilds a line's visible text by joining its words with single spaces.
std::string line_text(const Line& line) {
  std::string text;
  for (const auto& word : line.words) text += (text.empty() ? "" : " ") + word->text;
  return text;
}

// Lines not drawn from the script, such as page numbers, "(MORE)" and continued cues, carry
// element -1 and are never matched here.
std::vector<const Line*> lines_of(const Page& page, int element) {
  std::vector<const Line*> found;
  for (const Line& line : page.lines) {
    if (line.element == element) found.push_back(&line);
  }
  return found;
}

// Returns the first matching line or nullptr, so callers assert before dereferencing.
const Line* find_line(const Page& page, std::string_view text) {
  for (const Line& line : page.lines) {
    if (line_text(line) == text) return &line;
  }
  return nullptr;
}

class EngineTest : public ::testing::Test {
 protected:
  // Each test gets a fresh engine from the fixture.
  std::unique_ptr<Engine> engine = make_test_engine();
};

TEST_F(EngineTest, LineTopsOfAShortScene) {
  // The tops follow from the spacing rules. The heading is at 72, the action at 96 (12 for the
  // heading plus 12 of space), the cue at 120, and the dialogue directly under the cue at 132.
  const LayoutResult result =
      engine->layout({el(T::SceneHeading, "int. house - day"), el(T::Action, "Anna waits."),
                      el(T::Character, "anna"), el(T::Dialogue, "Hello.")});
  ASSERT_EQ(result.pages.size(), 1u);
  const Page& page = result.pages[0];
  EXPECT_EQ(page.number, 1);
  EXPECT_EQ(page.first_element, 0u);
  struct Expect {
    double x, y;
    std::string text;
  };
  const Expect expected[] = {{108, 72, "INT. HOUSE - DAY"},
                             {108, 96, "Anna waits."},
                             {266.4, 120, "ANNA"},
                             {180, 132, "Hello."}};
  ASSERT_EQ(page.lines.size(), 4u);  // no page number on page 1
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Line& line = page.lines[i];
    EXPECT_EQ(line.element, i);
    EXPECT_DOUBLE_EQ(line.x, expected[i].x);
    EXPECT_DOUBLE_EQ(line.y, expected[i].y);
    EXPECT_DOUBLE_EQ(line.height, 12);
    EXPECT_DOUBLE_EQ(line.baseline, expected[i].y + kLatinBaseline);
    EXPECT_EQ(line_text(line), expected[i].text);
    EXPECT_EQ(line.fonts, std::vector<FontKey>{FontKey::Latin});
    EXPECT_FALSE(line.top.has_value());
  }
  EXPECT_DOUBLE_EQ(page.lines[0].baseline, 80.63671875);
  // The action's text is 11 characters of 7.1953125 pt each.
  EXPECT_DOUBLE_EQ(page.lines[1].width, 11 * 7.1953125);
  // page_of gives each element the 1-based page on which it begins.
  EXPECT_EQ(result.page_of, (std::vector<int>{1, 1, 1, 1}));
}

// For each box, a text of exactly `fits` characters takes one line and one character more wraps to
// two.
TEST_F(EngineTest, CharactersPerLineOfEachBox) {
  struct Case {
    std::string name;
    std::function<ElementList(std::string)> script;
    std::size_t fits;
  };
  auto single = [](T type) {
    return [type](std::string text) { return ElementList{el(type, std::move(text))}; };
  };
  // Dual columns: the text sits in the right column's second element.
  auto dual = [](T type) {
    return [type](std::string text) {
      return ElementList{el(T::Character, "A"), el(T::Dialogue, "x"), el(T::Character, "B", true),
                         el(type, std::move(text))};
    };
  };
  const Case cases[] = {
      {"action", single(T::Action), 60},
      {"heading", single(T::SceneHeading), 60},
      {"transition", single(T::Transition), 60},
      {"character", single(T::Character), 38},
      {"dialogue", single(T::Dialogue), 35},
      {"lyric", single(T::Lyric), 35},
      {"parenthetical", single(T::Parenthetical), 26},  // plus its two parentheses
      {"dual dialogue", dual(T::Dialogue), 28},
      {"dual parenthetical", dual(T::Parenthetical), 22},
  };
  // A4 is narrower, but only its right margin pays for that.
  for (const Paper paper : {Paper::Letter, Paper::A4}) {
    for (const Case& c : cases) {
      for (std::size_t length : {c.fits, c.fits + 1}) {
        SCOPED_TRACE(std::string(paper_geometry(paper).key) + " " + c.name + " " +
                     std::to_string(length));
        const ElementList script = c.script(text_of_length(length));
        // The element under test is always last, so its index is size − 1 for single and dual
        // scripts alike.
        const int index = static_cast<int>(script.size()) - 1;
        // The first option is false, so no scene numbers are added.
        const auto lines = lines_of(engine->layout(script, {false, paper}).pages.at(0), index);
        EXPECT_EQ(lines.size(), length == c.fits ? 1u : 2u);
      }
    }
  }
}

TEST_F(EngineTest, A4PagesHoldMoreLinesInTheSameColumns) {
  ElementList script = {el(T::SceneHeading, "int. a")};
  for (int i = 0; i < 60; ++i) {
    script.push_back(el(T::Action, text_of_length(120)));
    script.push_back(el(T::Character, "anna"));
    script.push_back(el(T::Dialogue, text_of_length(100)));
  }
  const LayoutResult letter = engine->layout(script, {true, Paper::Letter});
  const LayoutResult a4 = engine->layout(script, {true, Paper::A4});
  EXPECT_EQ(letter.paper, Paper::Letter);
  EXPECT_EQ(a4.paper, Paper::A4);
  ASSERT_GE(letter.pages.size(), 10u);
  // A4's greater depth holds more lines, so the same script needs fewer pages.
  EXPECT_LT(a4.pages.size(), letter.pages.size());

  // The same lines in the same places across the page; only the depth of a page differs.
  const auto across = [](const LayoutResult& result) {
    std::multiset<std::tuple<int, double, double, std::string>> lines;
    for (const Page& page : result.pages) {
      for (const Line& line : page.lines) {
        // Only script lines are compared, because page numbers and continuation lines follow the
        // differing page breaks.
        if (line.element >= 0) lines.emplace(line.element, line.x, line.width, line_text(line));
      }
    }
    return lines;
  };
  EXPECT_EQ(across(a4), across(letter));

  double letter_lowest = 0, a4_lowest = 0;
  for (const Page& page : letter.pages) {
    for (const Line& line : page.lines)
      letter_lowest = std::max(letter_lowest, line.y + line.height);
  }
  for (const Page& page : a4.pages) {
    for (const Line& line : page.lines) a4_lowest = std::max(a4_lowest, line.y + line.height);
  }
  // Letter text ends at 792 − 72 = 720. A4 text may run past that, up to 841.89 − 72 = 769.89. The
  // 0.01 allows for rounding in the summed heights.
  EXPECT_LE(letter_lowest, 720 + 0.01);
  EXPECT_GT(a4_lowest, 720 + 0.01);
  EXPECT_LE(a4_lowest, 841.89 - 72 + 0.01);

  // Page numbers and scene numbers keep their places against the line.
  const Line* page_number = find_line(a4.pages.at(1), "2.");
  ASSERT_NE(page_number, nullptr);
  // The page number is right-aligned to 540 and sits halfway into the 72 pt top margin.
  EXPECT_DOUBLE_EQ(page_number->x + page_number->width, 540);
  EXPECT_DOUBLE_EQ(page_number->y, 36);
  const Line* scene_number = find_line(a4.pages.at(0), "1");
  ASSERT_NE(scene_number, nullptr);
  EXPECT_DOUBLE_EQ(scene_number->x, 64);

  // The title page's upper block starts a third of the way down, its lower block ends at
  // the bottom margin.
  TitlePage record;
  record.notes = "draft";
  const std::optional<Page> title = engine->title_page("the river", record, Paper::A4);
  ASSERT_TRUE(title.has_value());
  ASSERT_EQ(title->lines.size(), 2u);
  // The A4 title starts at a third of the paper's height, and the single note line ends at the A4
  // bottom limit.
  EXPECT_DOUBLE_EQ(title->lines[0].y, 841.89 / 3);
  EXPECT_DOUBLE_EQ(title->lines[1].y + title->lines[1].height, 841.89 - 72);
}

TEST_F(EngineTest, PreparedTextAndAlignment) {
  struct Case {
    Element element;
    std::string text;
    double x;  // of the first line
  };
  // The cases cover parentheticals reduced or completed to exactly one pair of parentheses and
  // trimmed, dialogue whose line breaks become spaces, and a transition right-aligned so it ends
  // at 540 with 7 characters. They also cover upper-casing that turns ß into SS, and an empty
  // action that still takes one line at 108.
  const Case cases[] = {
      {el(T::Parenthetical, "beat"), "(beat)", 223.2},
      {el(T::Parenthetical, "((beat))"), "(beat)", 223.2},
      {el(T::Parenthetical, "  (beat  "), "(beat)", 223.2},
      {el(T::Parenthetical, ""), "()", 223.2},
      {el(T::Dialogue, "two\r\nlines\nhere  "), "two lines here", 180},
      {el(T::Transition, "cut to:"), "CUT TO:", 540 - 7 * 7.1953125},
      {el(T::Character, "straße"), "STRASSE", 266.4},
      {el(T::Action, ""), "", 108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element.text);
    const Page page = engine->layout({c.element}).pages.at(0);
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_EQ(line_text(page.lines[0]), c.text);
    EXPECT_DOUBLE_EQ(page.lines[0].x, c.x);
    EXPECT_DOUBLE_EQ(page.lines[0].height, 12);
  }
}

// An action's written lines each start a line; its tabs indent theirs, wrapped lines too.
TEST_F(EngineTest, ActionLinesAndTabs) {
  // Indented by four columns, the third line holds 56 characters and wraps before "y".
  const std::string long_line(50, 'x');
  // The written lines "two" and "lines" start lines of their own. The tabbed line is indented and
  // its wrapped remainder keeps the indent.
  const Page page =
      engine->layout({el(T::Action, "two\r\nlines\n\there " + long_line + " y")}).pages.at(0);
  ASSERT_EQ(page.lines.size(), 4u);
  EXPECT_EQ(line_text(page.lines[0]), "two");
  EXPECT_EQ(line_text(page.lines[1]), "lines");
  EXPECT_EQ(line_text(page.lines[2]), "here " + long_line);
  EXPECT_EQ(line_text(page.lines[3]), "y");
  const double tab = 4 * 7.1953125;  // four of the font's spaces
  for (std::size_t i = 0; i < 4; ++i) {
    // Only the first two lines sit at the margin; the tabbed line and its continuation are both
    // indented.
    EXPECT_NEAR(page.lines[i].x, i < 2 ? 108 : 108 + tab, 0.01) << i;
    if (i > 0) {
      EXPECT_DOUBLE_EQ(page.lines[i].y - page.lines[i - 1].y, 12) << i;
    }
  }
}

TEST_F(EngineTest, SpaceBeforeBlocks) {
  const LayoutResult result = engine->layout({
      el(T::Action, "a"),         // 72
      el(T::SceneHeading, "b"),   // 72 + 12 + 24
      el(T::Character, "c"),      // 108 + 12 + 12
      el(T::Parenthetical, "d"),  // 132 + 12
      el(T::Dialogue, "e"),       // 144 + 12
      el(T::Transition, "f"),     // 156 + 12 + 12
      el(T::Lyric, "g"),          // 180 + 12 + 12
      el(T::Dialogue, "h"),       // after a lyric: one line
  });
  // Each top is the previous top, plus that block's 12 pt line, plus the space the new type takes
  // before it.
  const double tops[] = {72, 108, 132, 144, 156, 180, 204, 228};
  const Page& page = result.pages.at(0);
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(lines_of(page, i).at(0)->y, tops[i]) << i;
}

// Page 1 filled with a 49-line action (72..660), then a cue: a 4-line dialogue has room
// for exactly 2 lines and its "(MORE)".
ElementList split_speech(std::string cue, std::vector<Element> before = {}) {
  // 49 lines × 12 end at 72 + 588 = 660. The cue then sits at 672, two dialogue lines at 684 and
  // 696, and "(MORE)" at 708, filling the page to 720.
  ElementList script = {el(T::Action, one_word_lines(49))};
  script.insert(script.end(), before.begin(), before.end());
  script.push_back(el(T::Character, std::move(cue)));
  script.push_back(el(T::Dialogue, one_word_lines(4)));
  return script;
}

TEST_F(EngineTest, SplitSpeechContinuesUnderItsCue) {
  // A repeated speaker already reads ANNA (CONT'D): 46-line action (72..624), cue and
  // dialogue (636, 648), then the same cue at 672 as in split_speech.
  ElementList repeated = split_speech("Anna");
  repeated[0] = el(T::Action, one_word_lines(46));
  // The earlier exchange goes right after the action, so the split cue is at index 3.
  repeated.insert(repeated.begin() + 1, {el(T::Character, "anna"), el(T::Dialogue, "Hi.")});

  auto check = [&](const ElementList& script, const std::string& continued, int cue_index) {
    SCOPED_TRACE(continued);
    const LayoutResult result = engine->layout(script);
    ASSERT_EQ(result.pages.size(), 2u);
    const int dialogue = cue_index + 1;
    const auto first = lines_of(result.pages[0], dialogue);
    const auto second = lines_of(result.pages[1], dialogue);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_DOUBLE_EQ(lines_of(result.pages[0], cue_index).at(0)->y, 672);
    EXPECT_DOUBLE_EQ(first[0]->y, 684);
    EXPECT_DOUBLE_EQ(first[1]->y, 696);

    // "(MORE)" is placed at the cue's x and belongs to no element.
    const Line* more = find_line(result.pages[0], "(MORE)");
    ASSERT_NE(more, nullptr);
    EXPECT_DOUBLE_EQ(more->x, 266.4);
    EXPECT_DOUBLE_EQ(more->y, 708);
    EXPECT_EQ(more->element, -1);

    // The repeated cue that opens page 2 gets (CONT'D) appended once, even when the same speaker
    // spoke just before. It heads the carried-over lines at 84 and 96.
    const Line* cue = find_line(result.pages[1], continued);
    ASSERT_NE(cue, nullptr);
    EXPECT_DOUBLE_EQ(cue->x, 266.4);
    EXPECT_DOUBLE_EQ(cue->y, 72);
    EXPECT_EQ(cue->element, -1);
    EXPECT_DOUBLE_EQ(second[0]->y, 84);
    EXPECT_DOUBLE_EQ(second[1]->y, 96);

    // The dialogue still counts as beginning on page 1. No element begins on page 2, so its
    // first_element is empty.
    EXPECT_EQ(result.page_of[dialogue], 1);
    EXPECT_EQ(result.pages[1].first_element, std::nullopt);
  };
  check(split_speech("anna"), "ANNA (CONT'D)", 1);
  check(split_speech("Anna (V.O.)"), "ANNA (V.O.) (CONT'D)", 1);
  check(repeated, "ANNA (CONT'D)", 3);
}

TEST_F(EngineTest, KeepTogetherAndWidowRules) {
  struct Case {
    std::string name;
    ElementList script;
    int element;             // the block under test
    int page;                // where it begins
    double top;              // its first line
    std::size_t page_lines;  // its lines on that page
  };
  // Worked positions: after 49 lines (end 660), a heading goes at 684 and its action at 708, so
  // only one action line fits and the heading moves. After 48 lines (end 648), the heading goes at
  // 672 and action lines at 696 and 708, so two lines fit and the heading stays. A page holds 648
  // / 12 = 54 lines.
  const Case cases[] = {
      // A cue with room for two lines of its 4-line speech and "(MORE)" stays.
      {"cue before a split speech", split_speech("anna"), 1, 1, 672, 1},
      // A 3-line dialogue is never split: with its cue it moves to page 2.
      {"three-line speech moves",
       {el(T::Action, one_word_lines(50)), el(T::Character, "anna"),
        el(T::Dialogue, one_word_lines(3))},
       2,
       2,
       84,
       3},
      // 49 + 12 leaves room for 4 lines: a 5-line action moves whole (1 line left over).
      {"five-line action",
       {el(T::Action, one_word_lines(49)), el(T::Action, one_word_lines(5))},
       1,
       2,
       72,
       5},
      {"six-line action splits",
       {el(T::Action, one_word_lines(49)), el(T::Action, one_word_lines(6))},
       1,
       1,
       672,
       4},
      // A 55-line paragraph on an empty page: 54 fit, 1 would be left: placed whole.
      {"overlong action", {el(T::Action, one_word_lines(55))}, 0, 1, 72, 55},
      // A heading needs 24 + 12 + the first two lines of the 6-line action after it.
      {"heading kept with action",
       {el(T::Action, one_word_lines(49)), el(T::SceneHeading, "int. x"),
        el(T::Action, one_word_lines(6))},
       1,
       2,
       72,
       1},
      {"heading fits with action",
       {el(T::Action, one_word_lines(48)), el(T::SceneHeading, "int. x"),
        el(T::Action, one_word_lines(6))},
       1,
       1,
       672,
       1},
      // A cue never ends a page apart from its parenthetical and dialogue.
      {"cue kept with speech",
       {el(T::Action, one_word_lines(51)), el(T::Character, "anna"), el(T::Parenthetical, "beat"),
        el(T::Dialogue, "Hi.")},
       1,
       2,
       72,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutResult result = engine->layout(c.script);
    // page_of must agree with the page where the block's first line was placed.
    EXPECT_EQ(result.page_of.at(c.element), c.page);
    const Page& page = result.pages.at(c.page - 1);
    const auto lines = lines_of(page, c.element);
    ASSERT_EQ(lines.size(), c.page_lines);
    EXPECT_DOUBLE_EQ(lines[0]->y, c.top);
  }
}

TEST_F(EngineTest, ABlockThatMovesWholeBeginsOnItsNewPage) {
  const LayoutResult result = engine->layout(
      {el(T::Action, one_word_lines(49)), el(T::Action, one_word_lines(5)), el(T::Action, "tail")});
  ASSERT_EQ(result.pages.size(), 2u);
  EXPECT_EQ(result.pages[0].first_element, 0u);
  EXPECT_EQ(result.pages[1].first_element, 1u);
  EXPECT_EQ(result.page_of, (std::vector<int>{1, 2, 2}));
}

TEST_F(EngineTest, DualBlockIsAsTallAsItsTallerColumn) {
  const LayoutResult result = engine->layout({
      el(T::Action, "Before."),
      el(T::Character, "anna"),
      el(T::Dialogue, "Yes."),
      el(T::Character, "ravi", true),
      el(T::Parenthetical, "quietly"),
      el(T::Dialogue, one_word_lines(2)),
      el(T::Action, "After."),
  });
  const Page& page = result.pages.at(0);
  struct Expect {
    int element;
    double x, top;
  };
  // The columns start at 108 and 336 and are each 204 wide. Cues of four characters are centred in
  // them. The right parenthetical is indented 14.4 pt, and `top` is each line's offset within the
  // block.
  const Expect expected[] = {
      {1, 108 + (204 - 4 * 7.1953125) / 2, 0},
      {2, 108, 12},
      {3, 336 + (204 - 4 * 7.1953125) / 2, 0},
      {4, 336 + 14.4, 12},
      {5, 336, 24},
      {5, 336, 36},
  };
  std::vector<const Line*> dual;
  for (const Line& line : page.lines) {
    // Only lines in a dual block carry a `top`.
    if (line.top) dual.push_back(&line);
  }
  ASSERT_EQ(dual.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dual[i]->element, expected[i].element);
    EXPECT_DOUBLE_EQ(dual[i]->x, expected[i].x);
    EXPECT_DOUBLE_EQ(*dual[i]->top, expected[i].top);
    EXPECT_DOUBLE_EQ(dual[i]->y, 96 + expected[i].top);  // 72 + 12 + 12 of space
  }
  // The block is 48 tall (the right column); the action after it sees dialogue before it.
  EXPECT_DOUBLE_EQ(lines_of(page, 6).at(0)->y, 96 + 48 + 12);
  EXPECT_EQ(result.page_of, (std::vector<int>(7, 1)));

  // A cue marked dual with no speech before it is an ordinary cue.
  const Page alone =
      engine->layout({el(T::Character, "ravi", true), el(T::Dialogue, "Hi.")}).pages.at(0);
  // With no speech before it, a cue marked dual is laid out as an ordinary cue: x 266.4, no `top`,
  // and its dialogue at 180.
  EXPECT_DOUBLE_EQ(alone.lines.at(0).x, 266.4);
  EXPECT_FALSE(alone.lines.at(0).top.has_value());
  EXPECT_DOUBLE_EQ(alone.lines.at(1).x, 180);
}

TEST_F(EngineTest, DualBlocksAreNeverSplit) {
  auto dual = [](int right_lines) {
    return std::vector<Element>{el(T::Character, "a"), el(T::Dialogue, "x"),
                                el(T::Character, "b", true),
                                el(T::Dialogue, one_word_lines(right_lines))};
  };
  // After 50 lines (end 672), the block's taller right column (cue plus 4 lines) does not fit, so
  // all four dual elements move to page 2.
  ElementList late = {el(T::Action, one_word_lines(50))};
  for (const Element& e : dual(4)) late.push_back(e);
  const LayoutResult moved = engine->layout(late);
  EXPECT_EQ(moved.page_of, (std::vector<int>{1, 2, 2, 2, 2}));
  EXPECT_DOUBLE_EQ(lines_of(moved.pages.at(1), 1).at(0)->y, 72);

  ElementList huge;
  for (const Element& e : dual(60)) huge.push_back(e);
  const LayoutResult over = engine->layout(huge);
  ASSERT_EQ(over.pages.size(), 1u);
  // A block taller than any page is still placed whole. The right dialogue's last line is at 84 +
  // 59 × 12 = 792, past the page's bottom.
  EXPECT_DOUBLE_EQ(lines_of(over.pages[0], 3).back()->y, 72 + 60 * 12);
}

TEST_F(EngineTest, SceneAndPageNumbers) {
  ElementList script = {el(T::SceneHeading, "int. a"), el(T::Action, one_word_lines(50)),
                        el(T::SceneHeading, "ext. b")};
  for (bool numbers : {false, true}) {
    SCOPED_TRACE(numbers);
    const LayoutResult result = engine->layout(script, {numbers});
    ASSERT_EQ(result.pages.size(), 2u);
    const Page& first = result.pages[0];
    const Page& second = result.pages[1];
    EXPECT_EQ(find_line(first, "1."), nullptr);
    const Line* page_number = find_line(second, "2.");
    ASSERT_NE(page_number, nullptr);
    // The 2-character "2." is 14.390625 wide, so it starts at 540 − 14.390625.
    EXPECT_NEAR(page_number->x, 525.609, 0.0005);
    EXPECT_DOUBLE_EQ(page_number->x + page_number->width, 540);
    EXPECT_DOUBLE_EQ(page_number->y, 36);
    // Measured from the paper's bottom, the baseline is at 792 − (36 + 8.63671875) = 747.363.
    EXPECT_NEAR(paper_geometry(Paper::Letter).page.height - page_number->baseline, 747.363, 0.0005);
    EXPECT_EQ(page_number->element, -1);

    for (const auto& [page, number, y] :
         {std::tuple{&first, "1", 72.0}, std::tuple{&second, "2", 72.0}}) {
      std::vector<const Line*> marks;
      for (const Line& line : page->lines) {
        if (line_text(line) == number) marks.push_back(&line);
      }
      ASSERT_EQ(marks.size(), numbers ? 2u : 0u);
      if (!numbers) continue;
      // With numbers on, each heading gets one mark in the left margin at 64 and one at 552 on the
      // right, both level with the heading.
      EXPECT_DOUBLE_EQ(marks[0]->x, 64);
      EXPECT_DOUBLE_EQ(marks[1]->x, 552);
      for (const Line* mark : marks) {
        EXPECT_DOUBLE_EQ(mark->y, y);
        EXPECT_EQ(mark->element, -1);
      }
    }
    // Headings are not numbered in their text.
    EXPECT_NE(find_line(second, "EXT. B"), nullptr);
  }
}

TEST_F(EngineTest, IndicLinesAreTallerAndHoldFewerLinesPerPage) {
  const Page page = engine
                        ->layout({el(T::Character, "ராமு"), el(T::Dialogue, "வணக்கம் Anna"),
                                  el(T::Dialogue, "മലയാളം")})
                        .pages.at(0);
  const Line& cue = page.lines.at(0);
  const Line& tamil = page.lines.at(1);
  const Line& malayalam = page.lines.at(2);
  EXPECT_DOUBLE_EQ(cue.height, 14);
  EXPECT_EQ(tamil.fonts, (std::vector<FontKey>{FontKey::Tamil, FontKey::Latin}));
  // An Indic line box is 14 pt, and dialogue follows its cue with no extra space: 72 + 14 = 86.
  EXPECT_DOUBLE_EQ(tamil.y, 86);
  EXPECT_DOUBLE_EQ(tamil.height, 14);
  // The band from Tamil's ascender to Courier's descender, centred in 14 pt.
  EXPECT_DOUBLE_EQ(tamil.baseline - tamil.y, (14 + 870 * 11.0 / 1000 - 700 * 12.0 / 2048) / 2);
  EXPECT_DOUBLE_EQ(malayalam.y, 100);
  EXPECT_DOUBLE_EQ(malayalam.height, 14);

  // 648 pt hold 54 Latin lines but only 46 Tamil ones.
  std::string tamil_words;
  // Each word is 35 letters plus one Tamil letter, so every word takes its own Indic line. 648 /
  // 14 leaves 46 whole lines where 12 pt lines would give 54.
  for (int i = 0; i < 60; ++i) tamil_words += (i ? " " : "") + std::string(35, 'w') + "த";
  const LayoutResult result = engine->layout({el(T::Action, tamil_words)});
  EXPECT_EQ(lines_of(result.pages.at(0), 0).size(), 46u);
}

TEST_F(EngineTest, OnDemandScriptsTakeTheIndicLineBox) {
  // One line each: Devanagari with Latin, Kannada alone, Telugu beside Tamil.
  const Page page = engine
                        ->layout({el(T::Dialogue, "नमस्ते Anna"), el(T::Dialogue, "ಕನ್ನಡ"),
                                  el(T::Dialogue, "తెలుగు தமிழ்"), el(T::Dialogue, "வணக்கம்")})
                        .pages.at(0);
  ASSERT_EQ(page.lines.size(), 4u);
  // Whatever the new fonts' own extents, the box is the one Malayalam and Tamil give:
  // 14 pt, the band from Tamil's ascender to Malayalam's descender centred in it.
  const double indic_baseline = (14 + 870 * 11.0 / 1000 - 383 * 11.0 / 1000) / 2;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Line& line = page.lines[i];
    // Consecutive dialogue lines stack 14 pt apart from the top margin.
    EXPECT_DOUBLE_EQ(line.y, 72 + 14.0 * static_cast<double>(i));
    EXPECT_DOUBLE_EQ(line.height, 14);
    EXPECT_DOUBLE_EQ(line.baseline - line.y, indic_baseline);
  }
  EXPECT_EQ(page.lines[0].fonts, (std::vector<FontKey>{FontKey::Devanagari, FontKey::Latin}));
  EXPECT_EQ(page.lines[1].fonts, std::vector<FontKey>{FontKey::Kannada});
  EXPECT_EQ(page.lines[2].fonts, (std::vector<FontKey>{FontKey::Telugu, FontKey::Tamil}));
  // A Tamil-only line keeps its own band.
  EXPECT_DOUBLE_EQ(page.lines[3].baseline - page.lines[3].y,
                   (14 + 870 * 11.0 / 1000 - 370 * 11.0 / 1000) / 2);
  EXPECT_TRUE(engine->missing_scripts().empty());
}

TEST(FontsOnDemand, LoadedOnlyForTheScriptsATextUses) {
  std::vector<std::string> asked;
  // The loader records every file name it is asked for, then defers to the font folder.
  const FontLoader folder = font_folder_loader(FENNEL_FONT_DIR);
  Result<std::unique_ptr<Engine>> created = create_engine([&](std::string_view name) {
    asked.emplace_back(name);
    return folder(name);
  });
  ASSERT_TRUE(created) << created.error();
  Engine& engine = **created;
  const std::vector<std::string> base = {
      "CourierPrime-Regular.ttf", "NotoSansMalayalam-Regular.ttf", "NotoSansTamil-Regular.ttf"};
  engine.layout({el(T::Action, "Rain on the roof. மழை. മഴ.")});
  // Latin, Tamil and Malayalam text needs only the three base fonts, so nothing else is asked for.
  EXPECT_EQ(asked, base);

  // Each script asks for its own font once; the title page's text counts too.
  struct Case {
    std::string text;
    FontKey key;
  };
  const Case cases[] = {
      {"नमस्ते", FontKey::Devanagari}, {"নমস্কার", FontKey::Bengali}, {"ਸਤਿ", FontKey::Gurmukhi},
      {"નમસ્તે", FontKey::Gujarati},   {"ନମସ୍କାର", FontKey::Odia},    {"నమస్కారం", FontKey::Telugu},
      {"ನಮಸ್ಕಾರ", FontKey::Kannada},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ElementList list = {el(T::Dialogue, "(" + c.text + ")")};
    // Each source of text — elements, title text and title page record — reports the same missing
    // script.
    EXPECT_EQ(engine.fonts_wanted(list), std::vector<FontKey>{c.key});
    EXPECT_EQ(engine.fonts_wanted({}, c.text), std::vector<FontKey>{c.key});
    EXPECT_EQ(engine.fonts_wanted({}, {}, TitlePage{.notes = c.text}), std::vector<FontKey>{c.key});
    engine.layout(list);
    EXPECT_EQ(asked.back(), font_file_name(c.key));
    // Once laid out, the script's font is loaded and no longer wanted. The second layout asks for
    // nothing, as the total count below confirms.
    EXPECT_TRUE(engine.fonts_wanted(list).empty());
    engine.layout(list);
  }
  EXPECT_EQ(asked.size(), base.size() + std::size(cases));
  EXPECT_TRUE(engine.missing_scripts().empty());
}

TEST(FontsOnDemand, AFontThatCannotBeHadLeavesEmptyBoxes) {
  const FontLoader folder = font_folder_loader(FENNEL_FONT_DIR);
  Result<std::unique_ptr<Engine>> created =
      create_engine([&](std::string_view name) -> std::optional<std::string> {
        if (name == "NotoSansKannada-Regular.ttf") return std::nullopt;
        if (name == "NotoSansTelugu-Regular.ttf") return "not a font";
        return folder(name);
      });
  ASSERT_TRUE(created) << created.error();
  Engine& engine = **created;
  const Page page =
      engine.layout({el(T::Action, "ಕನ್ನಡ"), el(T::Action, "తెలుగు"), el(T::Action, "नमस्ते שלום")})
          .pages.at(0);
  // Drawn with Courier Prime's missing-glyph box on the Latin grid, and named.
  EXPECT_EQ(page.lines.at(0).fonts, std::vector<FontKey>{FontKey::Latin});
  EXPECT_DOUBLE_EQ(page.lines.at(0).height, 12);
  // Glyph id 0 is the font's missing-glyph box, drawn for every character of the unloadable
  // script.
  for (const Glyph& g : page.lines.at(0).words.at(0)->glyphs) EXPECT_EQ(g.gid, 0u);
  // Scripts without a usable font are listed by name in sorted order.
  EXPECT_EQ(engine.missing_scripts(), (std::vector<std::string>{"Hebrew", "Kannada", "Telugu"}));
  // A refusal stands: the loader is not asked again.
  EXPECT_TRUE(engine.fonts_wanted({el(T::Action, "ಕನ್ನಡ")}).empty());
}

TEST_F(EngineTest, RepeatedLayoutsMatchAFreshEngine) {
  const ElementList before = {el(T::SceneHeading, "int. a"),   el(T::Character, "anna"),
                              el(T::Dialogue, "Same words."),  el(T::Character, "ravi"),
                              el(T::Dialogue, "Other words."), el(T::Action, "Same words.")};
  // The same texts in other types and places: as a transition, in a dual column, and
  // a cue that is now continued.
  const ElementList after = {el(T::SceneHeading, "int. a"),   el(T::Character, "anna"),
                             el(T::Dialogue, "Same words."),  el(T::Character, "ravi", true),
                             el(T::Dialogue, "Other words."), el(T::Transition, "Same words."),
                             el(T::Character, "ravi"),        el(T::Dialogue, "Same words.")};
  // Layouts with other options, and with the same texts in other roles, must leave no state that
  // changes a later result.
  engine->layout(before);
  engine->layout(after, {true});
  engine->layout(before);
  const std::unique_ptr<Engine> fresh = make_test_engine();
  EXPECT_EQ(layout_to_json(engine->layout(after)), layout_to_json(fresh->layout(after)));
}

// Random scripts of every element type, mixed scripts, dual marks and odd text: the
// page bookkeeping agrees with where the lines were actually put.
TEST_F(EngineTest, PageBookkeepingHoldsForRandomScripts) {
  // A fixed seed makes every run produce the same scripts.
  std::mt19937 random(7);
  const std::vector<std::string> words = {"Anna",   "waits",  "வணக்கம்",    "മലയാളം,",
                                          "(V.O.)", "x",      "\xff\xfe", std::string(70, 'm'),
                                          "நான்",    "ക്ഷേത്രം", "cont'd",   "  "};
  auto text = [&](int max_words) {
    std::string t;
    const int n = std::uniform_int_distribution(0, max_words)(random);
    // About one separator in nine is a line break.
    for (int i = 0; i < n; ++i) t += words[random() % words.size()] + (random() % 9 ? " " : "\n");
    return t;
  };
  // Laid out a page at a time by an engine that has wrapped nothing yet, every script
  // gives the same pages.
  const std::unique_ptr<Engine> streaming = make_test_engine();
  // layout_pages hands each page to the callback as it is finished and returns page_of, which
  // rebuilds the same LayoutResult as layout().
  const auto streamed = [&streaming](const ElementList& script, LayoutOptions options) {
    LayoutResult result;
    result.page_of = streaming->layout_pages(
        script, options, [&result](Page page) { result.pages.push_back(std::move(page)); });
    return result;
  };
  // A chain of headings that each hold the next reaches far ahead of the page.
  ElementList headings(300, el(T::SceneHeading, "int. a"));
  headings.push_back(el(T::Character, "anna"));
  headings.push_back(el(T::Dialogue, one_word_lines(40)));
  EXPECT_EQ(layout_to_json(streamed(headings, {})), layout_to_json(engine->layout(headings)));
  for (int round = 0; round < 150; ++round) {
    ElementList script;
    const int count = std::uniform_int_distribution(1, 90)(random);
    for (int i = 0; i < count; ++i) {
      const auto type = kElementTypes[random() % 7];
      const bool long_text = type == T::Action || type == T::Dialogue;
      // Actions and dialogue get up to 80 words, other types up to 6. About one element in four is
      // marked dual.
      script.push_back(el(type, text(long_text ? 80 : 6), random() % 4 == 0));
    }
    SCOPED_TRACE(round);
    // Scene numbers are on in even rounds only.
    const LayoutResult result = engine->layout(script, {round % 2 == 0});
    ASSERT_EQ(result.page_of.size(), script.size());
    EXPECT_EQ(layout_to_json(streamed(script, {round % 2 == 0})), layout_to_json(result));
    std::vector<int> first_page_with_line(script.size(), 0);
    for (const Page& page : result.pages) {
      // Pages are numbered consecutively from 1.
      EXPECT_EQ(page.number, &page - result.pages.data() + 1);
      std::optional<std::size_t> first;
      for (std::size_t i = 0; i < script.size(); ++i) {
        if (result.page_of[i] == page.number) {
          first = i;
          break;
        }
      }
      EXPECT_EQ(page.first_element, first);
      for (const Line& line : page.lines) {
        if (line.element < 0) continue;
        // No script line is placed above the 72 pt top margin.
        EXPECT_GE(line.y, 72);
        int& seen = first_page_with_line[static_cast<std::size_t>(line.element)];
        if (seen == 0) seen = page.number;
      }
    }
    for (std::size_t i = 0; i < script.size(); ++i) {
      // Each element's page_of is the first page with one of its lines, and page_of never
      // decreases along the script.
      EXPECT_EQ(result.page_of[i], first_page_with_line[i]) << "element " << i;
      if (i > 0) {
        EXPECT_GE(result.page_of[i], result.page_of[i - 1]);
      }
    }
  }
}

TEST_F(EngineTest, EmptyScriptHasOnePage) {
  const LayoutResult result = engine->layout({});
  // Even an empty script gives one page, with no lines and no first element.
  ASSERT_EQ(result.pages.size(), 1u);
  EXPECT_TRUE(result.pages[0].lines.empty());
  EXPECT_EQ(result.pages[0].first_element, std::nullopt);
  EXPECT_TRUE(result.page_of.empty());
}

TEST_F(EngineTest, TitlePage) {
  struct Case {
    std::string name;
    std::string title;
    TitlePage record;
    std::vector<std::pair<std::string, double>> lines;  // text, top
  };
  TitlePage author_only;
  author_only.author = "Jo";
  TitlePage full;
  full.credit = "Written by";
  full.author = " Jo ";
  full.source = "Based on\nthe novel";
  full.draft_date = "1 May";
  full.contact = "jo@example.com\n555 0100";
  TitlePage lower_only;
  lower_only.notes = "draft";
  const Case cases[] = {
      {"title only", "the river", {}, {{"THE RIVER", 264}}},
      {"title and author", "the river", author_only, {{"THE RIVER", 264}, {"Jo", 276}}},
      {"full",
       "the river",
       full,
       {{"THE RIVER", 264},
        {"Written by", 288},
        {"Jo", 300},
        {"Based on", 324},
        {"the novel", 336},
        {"1 May", 684},
        {"jo@example.com", 696},
        {"555 0100", 708}}},
      {"lower block only", "", lower_only, {{"draft", 708}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Page> page = engine->title_page(c.title, c.record);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->number, 0);
    EXPECT_EQ(page->first_element, std::nullopt);
    ASSERT_EQ(page->lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const Line& line = page->lines[i];
      EXPECT_EQ(line_text(line), c.lines[i].first);
      EXPECT_DOUBLE_EQ(line.y, c.lines[i].second);
      EXPECT_EQ(line.element, -1);
      // On Letter, y below 400 separates the upper lines, centred in the 432 pt text width from
      // 108, from the lower lines, which sit at the left margin.
      if (line.y < 400) {
        EXPECT_DOUBLE_EQ(line.x, 108 + (432 - line.width) / 2) << "centred";
      } else {
        EXPECT_DOUBLE_EQ(line.x, 108);
      }
    }
  }
  // Without a title or a record there is no title page.
  EXPECT_FALSE(engine->title_page("", std::nullopt).has_value());

  // Notes too long for the space under the upper block start a blank line below it.
  TitlePage long_notes = full;
  std::string notes;
  // 43 lower lines × 12 = 516 would start at 720 − 516 = 204, above the upper block. So the lower
  // block starts at 348 + 12 = 360 instead.
  for (int i = 0; i < 40; ++i) notes += "note " + std::to_string(i) + "\n";
  long_notes.notes = notes;
  const std::optional<Page> crowded = engine->title_page("the river", long_notes);
  ASSERT_TRUE(crowded.has_value());
  // 5 upper lines, 3 from the date and contact, and 40 notes.
  ASSERT_EQ(crowded->lines.size(), 5u + 3u + 40u);
  EXPECT_EQ(line_text(crowded->lines[5]), "1 May");
  EXPECT_DOUBLE_EQ(crowded->lines[5].y, 336 + 12 + 12);
  for (std::size_t i = 1; i < crowded->lines.size(); ++i) {
    const Line& above = crowded->lines[i - 1];
    EXPECT_GE(crowded->lines[i].y, above.y + above.height) << "line " << i << " overlaps";
  }
  TitlePage blank;
  blank.notes = "  ";
  // A whitespace-only title and notes trim to nothing, so no page is made.
  EXPECT_FALSE(engine->title_page("  ", blank).has_value());
}

TEST_F(EngineTest, JsonFormOfTheResult) {
  const LayoutResult result =
      engine->layout({el(T::Character, "a"), el(T::Dialogue, "x"), el(T::Character, "b", true),
                      el(T::Dialogue, "ക്ഷ y")});
  const auto json = nlohmann::ordered_json::parse(layout_to_json(result));
  EXPECT_EQ(json["pageOf"], nlohmann::json::parse("[1,1,1,1]"));
  const auto& page = json["pages"][0];
  EXPECT_EQ(page["number"], 1);
  EXPECT_EQ(page["firstElement"], 0);
  const auto& line = page["lines"][3];
  std::vector<std::string> keys;
  for (const auto& item : line.items()) keys.push_back(item.key());
  // Line keys come out in a fixed order, with `top` present because this line is in a dual block.
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "width", "height", "words", "fonts", "y",
                                            "baseline", "element", "top"}));
  EXPECT_EQ(line["fonts"], nlohmann::json::parse(R"(["ml","latin"])"));
  EXPECT_EQ(line["element"], 3);
  EXPECT_EQ(line["top"], 12);
  const auto& conjunct = line["words"][0]["glyphs"][0];
  EXPECT_EQ(conjunct["font"], "ml");
  // A conjunct glyph stands for several code points and carries none, while a single Latin
  // letter's glyph carries its own.
  EXPECT_FALSE(conjunct.contains("cp"));
  EXPECT_EQ(line["words"][1]["glyphs"][0]["cp"], 'y');

  const LayoutResult empty = engine->layout({});
  // The exact text of an empty layout: one page numbered 1, with null for its first element.
  EXPECT_EQ(layout_to_json(empty),
            R"({"pages":[{"number":1,"lines":[],"firstElement":null}],"pageOf":[]})");
}

}  // namespace
}  // namespace fennel
