/*
 * Tests the script model. It covers how each element type is keyed, labelled and placed on the
 * grid, and how lists, ids and title pages are normalised. It also covers how speech elements
 * group into blocks and dual pairs, how output text is prepared, and how line, page and page-break
 * counts are derived. The el helper builds an element from type, text and dual flag and leaves id
 * and lang unset. actions(n) builds n empty actions, and these take 2n - 1 lines, which is the
 * rule the estimate tests are built on.
 */
#include "fennel/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "fennel/page_estimates.h"
#include "fennel/page_geometry.h"
#include "fennel/printing.h"

namespace fennel {
namespace {

using T = ElementType;

Element el(T type, std::string text = "", bool dual = false) {
  Element e;
  e.type = type;
  e.text = std::move(text);
  e.dual = dual;
  return e;
}

TEST(Model, TypeTable) {
  struct Row {
    T type;
    std::string_view key, label;
    bool upper;
    GridColumns grid;
  };
  // Rows follow kElementTypes order. grid holds indent, width and right-alignment, and only
  // transition is right-aligned.
  const Row rows[] = {
      {T::SceneHeading, "scene_heading", "Scene Heading", true, {0, 61, false}},
      {T::Action, "action", "Action", false, {0, 61, false}},
      {T::Character, "character", "Character", true, {22, 39, false}},
      {T::Parenthetical, "parenthetical", "Parenthetical", false, {16, 28, false}},
      {T::Dialogue, "dialogue", "Dialogue", false, {10, 35, false}},
      {T::Transition, "transition", "Transition", true, {0, 61, true}},
      {T::Lyric, "lyric", "Lyric", false, {10, 35, false}},
  };
  // Equal sizes plus the index-by-index compare mean the table covers every type in order.
  ASSERT_EQ(std::size(rows), std::size(kElementTypes));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(kElementTypes[i], r.type);
    EXPECT_EQ(type_key(r.type), r.key);
    EXPECT_EQ(type_label(r.type), r.label);
    // Converting a type to its key and back gives the same type.
    EXPECT_EQ(type_from_key(r.key), r.type);
    EXPECT_TRUE(is_element_type(r.key));
    EXPECT_EQ(is_upper_type(r.type), r.upper);
    const GridColumns g = grid_of(r.type);
    EXPECT_EQ(g.indent, r.grid.indent);
    EXPECT_EQ(g.width, r.grid.width);
    EXPECT_EQ(g.right_aligned, r.grid.right_aligned);
  }
  // Keys match exactly, so a label spelling, a space, camelCase or an unknown word are all
  // rejected.
  for (std::string_view bad : {"", "shot", "Action", "scene heading", "sceneHeading"}) {
    EXPECT_FALSE(is_element_type(bad)) << bad;
  }
}

TEST(Model, BlankAndNonEmptyLists) {
  const ElementList blank = blank_elements();
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_EQ(blank[0].type, T::SceneHeading);
  EXPECT_EQ(blank[0].text, "");
  EXPECT_FALSE(blank[0].lang);
  // An empty list becomes a one-element list, and a non-empty list keeps its size.
  EXPECT_EQ(non_empty({}).size(), 1u);
  EXPECT_EQ(non_empty({el(T::Action, "x"), el(T::Action, "y")}).size(), 2u);
}

TEST(Model, NewIdsHaveTheAlphabetAndDiffer) {
  std::set<std::string> seen;
  // 200 ids, each ten characters from the digits and lowercase letters. The set collects them to
  // show that no two repeat.
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_element_id();
    ASSERT_EQ(id.size(), 10u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Model, MakeIdsUniqueKeepsFirstAndReplacesRepeatsAndEmpties) {
  ElementList list = {el(T::Action, "a"), el(T::Action, "b"), el(T::Action, "c"),
                      el(T::Action, "d")};
  // Case by case: a first "same", a repeat of it, an empty id, and an id that is unset.
  list[0].id = "same";
  list[1].id = "same";
  list[2].id = "";
  // list[3] has none
  const ElementList out = make_ids_unique(list);
  ASSERT_EQ(out.size(), 4u);
  // The first holder of "same" keeps it.
  EXPECT_EQ(out[0].id, "same");
  std::set<std::string> ids;
  for (const auto& e : out) {
    ASSERT_TRUE(e.id);
    EXPECT_FALSE(e.id->empty());
    ids.insert(*e.id);
  }
  // Four distinct non-empty ids, so each replacement also avoids "same".
  EXPECT_EQ(ids.size(), 4u);
  // Text and order pass through unchanged.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out[i].text, list[i].text);
}

TEST(Model, TitlePageCleaning) {
  TitlePage page;
  // Notes made only of whitespace count as empty.
  page.notes = "  \n ";
  EXPECT_TRUE(title_page_is_empty(page));
  EXPECT_TRUE(title_page_is_empty(std::nullopt));
  EXPECT_TRUE(title_page_is_empty(TitlePage{}));

  page.author = " Jo ";
  page.source = "\nNovel\nby X\n";
  EXPECT_FALSE(title_page_is_empty(page));
  // Cleaning trims each field at its ends and keeps inner newlines. Notes that are only whitespace
  // become unset, and credit was never set.
  const TitlePage clean = clean_title_page(page);
  EXPECT_EQ(clean.author, "Jo");
  EXPECT_EQ(clean.source, "Novel\nby X");
  EXPECT_FALSE(clean.notes);
  EXPECT_FALSE(clean.credit);
}

TEST(Model, PadIsEmpty) {
  EXPECT_TRUE(pad_is_empty(std::nullopt));
  EXPECT_TRUE(pad_is_empty(ElementList{}));
  // The pad is empty when every element is whitespace, and one element with visible text makes it
  // non-empty.
  EXPECT_TRUE(pad_is_empty(ElementList{el(T::Action, " "), el(T::Dialogue, "\n")}));
  EXPECT_FALSE(pad_is_empty(ElementList{el(T::Action, " "), el(T::Action, "note")}));
}

TEST(Model, Separation) {
  // With nothing before it, an element is never separated.
  EXPECT_FALSE(is_separated(std::nullopt, T::Action));
  EXPECT_FALSE(is_separated(std::nullopt, T::Character));
  const T speech[] = {T::Character, T::Parenthetical, T::Dialogue};
  for (T prev : kElementTypes) {
    for (T cur : kElementTypes) {
      const bool prev_speech = std::ranges::find(speech, prev) != std::end(speech);
      // Elements are joined only when the previous one is speech and the current one is a
      // parenthetical or dialogue, so a character cue after dialogue is separated.
      const bool joined = prev_speech && (cur == T::Parenthetical || cur == T::Dialogue);
      EXPECT_EQ(is_separated(prev, cur), !joined) << type_key(prev) << " -> " << type_key(cur);
    }
  }
}

TEST(Model, SpeechBlockCue) {
  const ElementList list = {el(T::Action),   el(T::Character),  el(T::Parenthetical),
                            el(T::Dialogue), el(T::Transition), el(T::Dialogue),
                            el(T::Character)};
  // Traced: elements 1 to 3 belong to the cue at 1. The transition ends the block, so the dialogue
  // at 5 has no cue. The character at 6 is its own cue.
  const std::optional<std::size_t> want[] = {std::nullopt, 1, 1, 1, std::nullopt, std::nullopt, 6};
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(speech_block_cue(list, i), want[i]) << i;
  EXPECT_EQ(speech_block_cue(ElementList{el(T::Dialogue)}, 0), std::nullopt);
}

TEST(Model, DualPairing) {
  using S = std::optional<DualSide>;
  constexpr S L = DualSide::Left, R = DualSide::Right, N = std::nullopt;
  struct Case {
    const char* name;
    ElementList list;
    std::vector<S> sides;
  };
  // The dual flag goes on the later cue. Pairing needs an unmarked earlier cue with speech after
  // it, and at most two cues pair. The right side runs through all of its speech and stops at the
  // action.
  const Case cases[] = {
      {"pair",
       {el(T::Character, "A"), el(T::Dialogue), el(T::Character, "B", true), el(T::Dialogue),
        el(T::Parenthetical), el(T::Dialogue), el(T::Action)},
       {L, L, R, R, R, R, N}},
      {"no speech between cues",
       {el(T::Character, "A"), el(T::Character, "B", true), el(T::Dialogue)},
       {N, N, N}},
      {"earlier cue itself marked",
       {el(T::Character, "A", true), el(T::Dialogue), el(T::Character, "B", true), el(T::Dialogue)},
       {N, N, N, N}},
      {"three in a row pair only the first two",
       {el(T::Character, "A"), el(T::Dialogue), el(T::Character, "B", true), el(T::Dialogue),
        el(T::Character, "C", true), el(T::Dialogue)},
       {L, L, R, R, N, N}},
      {"action before the marked cue",
       {el(T::Action), el(T::Dialogue), el(T::Character, "B", true), el(T::Dialogue)},
       {N, N, N, N}},
      {"speech at the very start",
       {el(T::Dialogue), el(T::Character, "B", true), el(T::Dialogue)},
       {N, N, N}},
      {"dual on a non-cue is ignored",
       {el(T::Character, "A"), el(T::Dialogue), el(T::Dialogue, "x", true)},
       {N, N, N}},
  };
  // dual_pairing returns one optional side per element.
  for (const auto& c : cases) EXPECT_EQ(dual_pairing(c.list), c.sides) << c.name;
}

std::vector<std::string> texts(const ElementList& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.text);
  return out;
}

TEST(Model, PrepareForOutputContinuesCuesAndNumbersScenes) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    ElementList list;
    bool numbers;
    V want;
  };
  // Cues are compared after trimming and full case mapping, so "ravi " and "straße" continue the
  // earlier cue, while a different extension does not. Action keeps the speaker, while a scene
  // heading or transition clears it. A whitespace-only cue is left as it is and does not change
  // the remembered speaker. Scene numbers trim the heading and append " #n#", so an empty heading
  // becomes " #3#".
  const Case cases[] = {
      {"same speaker after action",
       {el(T::Character, "RAVI"), el(T::Dialogue, "hi"), el(T::Action, "x"),
        el(T::Character, "ravi ")},
       false,
       {"RAVI", "hi", "x", "ravi (CONT'D)"}},
      {"scene heading clears",
       {el(T::Character, "RAVI"), el(T::SceneHeading, "INT. X"), el(T::Character, "RAVI")},
       false,
       {"RAVI", "INT. X", "RAVI"}},
      {"transition clears",
       {el(T::Character, "RAVI"), el(T::Transition, "CUT TO:"), el(T::Character, "RAVI")},
       false,
       {"RAVI", "CUT TO:", "RAVI"}},
      {"extension differs",
       {el(T::Character, "RAVI"), el(T::Dialogue), el(T::Character, "RAVI (V.O.)")},
       false,
       {"RAVI", "", "RAVI (V.O.)"}},
      {"empty cue changes nothing",
       {el(T::Character, "MEERA"), el(T::Character, " "), el(T::Character, "Meera")},
       false,
       {"MEERA", " ", "Meera (CONT'D)"}},
      {"full case mapping compares",
       {el(T::Character, "STRASSE"), el(T::Character, "straße")},
       false,
       {"STRASSE", "straße (CONT'D)"}},
      {"scene numbers",
       {el(T::SceneHeading, " INT. A "), el(T::Action, "x"), el(T::Transition, "CUT TO:"),
        el(T::SceneHeading, "EXT. B"), el(T::SceneHeading, "")},
       true,
       {"INT. A #1#", "x", "CUT TO:", "EXT. B #2#", " #3#"}},
      {"numbers off leaves headings", {el(T::SceneHeading, " INT. A ")}, false, {" INT. A "}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts(prepare_for_output(c.list, c.numbers)), c.want) << c.name;

  // Everything but the text passes through.
  ElementList list = {el(T::Character, "A", true), el(T::Dialogue), el(T::Character, "A")};
  list[2].lang = "ta";
  list[2].id = "abc";
  const ElementList out = prepare_for_output(list, false);
  EXPECT_TRUE(out[0].dual);
  EXPECT_EQ(out[2].lang, "ta");
  EXPECT_EQ(out[2].id, "abc");
}

TEST(Model, LineEstimates) {
  const Element action61 = el(T::Action, std::string(61, 'a'));
  const Element action62 = el(T::Action, std::string(62, 'a'));
  // 61 characters fill one action line, and the 62nd starts a second.
  EXPECT_EQ(line_estimate(action61, nullptr), 1);
  EXPECT_EQ(line_estimate(action62, nullptr), 2);
  EXPECT_EQ(line_estimate(el(T::Action), nullptr), 1);
  // A previous element adds one separating blank line, so an empty action after action61 costs 2.
  EXPECT_EQ(line_estimate(el(T::Action), &action61), 2);
  // Trimmed, in UTF-16 units: 35 Tamil letters fill exactly one dialogue line.
  std::string tamil;
  for (int i = 0; i < 35; ++i) tamil += "\u0bae";
  // The text is trimmed before counting, so the padding spaces cost nothing.
  EXPECT_EQ(line_estimate(el(T::Dialogue, "  " + tamil + "  "), nullptr), 1);
  // The added character is two UTF-16 units, which gives 37 units and pushes the dialogue to a
  // second line.
  EXPECT_EQ(line_estimate(el(T::Dialogue, tamil + "\U0001F600"), nullptr), 2);

  const Element cue = el(T::Character, "A");
  // Cue, parenthetical and dialogue are one line each with no separators between them, so 3.
  EXPECT_EQ(line_estimate(ElementList{cue, el(T::Parenthetical), el(T::Dialogue)}), 3);
  // Dialogue 1, plus a blank line before the separated cue, plus the cue 1, gives 3.
  EXPECT_EQ(line_estimate(ElementList{el(T::Dialogue), cue}), 3);
  EXPECT_EQ(line_estimate(ElementList{}), 0);
}

ElementList actions(int n) {
  return ElementList(static_cast<std::size_t>(n), el(T::Action));
}

TEST(Model, PageEstimates) {
  // n actions take 2n - 1 lines.
  struct Case {
    int lines;
    int pages;
  };
  // The cases fit 55 lines per page rounded to the nearest page, with at least one page. 81/55 is
  // about 1.47, giving 1, and 83/55 is about 1.51, giving 2. Likewise 137 gives 2 and 139 gives 3.
  const Case cases[] = {{1, 1}, {27, 1}, {81, 1}, {83, 2}, {137, 2}, {139, 3}};
  for (const auto& c : cases) {
    // For odd line counts, (lines + 1) / 2 actions give exactly 2n - 1 lines.
    const ElementList list = actions((c.lines + 1) / 2);
    ASSERT_EQ(line_estimate(list), c.lines);
    EXPECT_EQ(page_estimate(list), c.pages) << c.lines;
  }
  EXPECT_EQ(page_estimate(ElementList{}), 1);
  // 82 lines: the half rounds down below 82.5.
  ElementList eighty_two = actions(40);    // 79 lines
  eighty_two.push_back(el(T::Character));  // +2
  eighty_two.push_back(el(T::Dialogue));   // +1
  ASSERT_EQ(line_estimate(eighty_two), 82);
  // 82/55 is about 1.49, so it stays at one page.
  EXPECT_EQ(page_estimate(eighty_two), 1);
}

TEST(Model, EstimatedPageBreaks) {
  EXPECT_TRUE(estimated_page_breaks(ElementList{}).empty());
  EXPECT_TRUE(estimated_page_breaks(actions(28)).empty());  // 55 lines fit page 1
  // The 29th action would end at line 57: it opens page 2.
  EXPECT_EQ(estimated_page_breaks(actions(29)), (std::vector<EstimatedBreak>{{28, 2}}));
  // Page 2 holds elements 28 to 54 before element 55 opens page 3.
  EXPECT_EQ(estimated_page_breaks(actions(60)), (std::vector<EstimatedBreak>{{28, 2}, {55, 3}}));
  // A very long first element never breaks before itself, and one break per element.
  ElementList list = {el(T::Action, std::string(61 * 200, 'a')), el(T::Action)};
  // The first element spans many pages but yields no breaks of its own, and only the element after
  // it opens page 2.
  EXPECT_EQ(estimated_page_breaks(list), (std::vector<EstimatedBreak>{{1, 2}}));
}

}  // namespace
}  // namespace fennel
