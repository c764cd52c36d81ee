#include "fennel/revisions.h"

#include <gtest/gtest.h>

namespace fennel {
namespace {

ElementList draft(std::initializer_list<std::pair<ElementType, std::string>> elements) {
  ElementList list;
  for (const auto& [type, text] : elements) list.push_back(Element{type, text});
  return list;
}

TEST(Revisions, ColoursFollowTheIndustrySequenceAndGoRoundAgain) {
  const std::pair<std::size_t, std::string> cases[] = {
      {0, "White"},         {1, "Blue"},         {2, "Pink"},         {5, "Goldenrod"},
      {8, "Cherry"},        {9, "Double White"}, {10, "Double Blue"}, {17, "Double Cherry"},
      {18, "Triple White"}, {19, "Triple Blue"},
  };
  for (const auto& [index, name] : cases) EXPECT_EQ(revision_set_name(index), name) << index;
}

constexpr auto A = ElementType::Action;
constexpr auto H = ElementType::SceneHeading;
constexpr auto C = ElementType::Character;
constexpr auto D = ElementType::Dialogue;

TEST(Revisions, ChangesMarkWhatWasInsertedOrChangedAndWhereElementsWent) {
  const ElementList before = draft({{H, "int. house - day"},
                                    {A, "rain."},
                                    {C, "anna"},
                                    {D, "hello."},
                                    {A, "she leaves."},
                                    {H, "ext. road - night"}});
  struct Case {
    const char* what;
    ElementList after;
    std::vector<bool> changed;
    std::vector<std::size_t> deleted_before;
  };
  const Case cases[] = {
      {"nothing changed", before, {false, false, false, false, false, false}, {}},
      {"one text changed",
       draft({{H, "int. house - day"},
              {A, "rain."},
              {C, "anna"},
              {D, "hello there."},
              {A, "she leaves."},
              {H, "ext. road - night"}}),
       {false, false, false, true, false, false},
       {}},
      {"a type changed",
       draft({{H, "int. house - day"},
              {A, "rain."},
              {C, "anna"},
              {A, "hello."},
              {A, "she leaves."},
              {H, "ext. road - night"}}),
       {false, false, false, true, false, false},
       {}},
      {"an element inserted",
       draft({{H, "int. house - day"},
              {A, "rain."},
              {A, "thunder."},
              {C, "anna"},
              {D, "hello."},
              {A, "she leaves."},
              {H, "ext. road - night"}}),
       {false, false, true, false, false, false, false},
       {}},
      {"a speech deleted",
       draft({{H, "int. house - day"}, {A, "rain."}, {A, "she leaves."}, {H, "ext. road - night"}}),
       {false, false, false, false},
       {2}},
      {"the last element deleted",
       draft(
           {{H, "int. house - day"}, {A, "rain."}, {C, "anna"}, {D, "hello."}, {A, "she leaves."}}),
       {false, false, false, false, false},
       {5}},
      {"scenes swapped: one of them reads as moved",
       draft({{H, "ext. road - night"},
              {H, "int. house - day"},
              {A, "rain."},
              {C, "anna"},
              {D, "hello."},
              {A, "she leaves."}}),
       {true, false, false, false, false, false},
       {6}},
  };
  for (const Case& c : cases) {
    const DraftChanges changes = changes_between(before, c.after);
    EXPECT_EQ(changes.changed, c.changed) << c.what;
    EXPECT_EQ(changes.deleted_before, c.deleted_before) << c.what;
  }
}

TEST(Revisions, TheDualMarkIsPartOfAnElementButItsLanguageAndIdAreNot) {
  ElementList before = draft({{C, "anna"}, {D, "hello."}});
  ElementList after = before;
  after[0].dual = true;
  after[1].lang = "ml";
  after[1].id = "abcdefghij";
  EXPECT_EQ(changes_between(before, after).changed, (std::vector<bool>{true, false}));
}

TEST(Revisions, ALongDraftWithScatteredChangesMarksExactlyThem) {
  ElementList before;
  for (int i = 0; i < 3000; ++i) before.push_back(Element{A, "line " + std::to_string(i)});
  ElementList after = before;
  after[10].text = "changed";
  after.erase(after.begin() + 1500);
  after.insert(after.begin() + 2500, Element{A, "new"});
  const DraftChanges changes = changes_between(before, after);
  std::vector<std::size_t> marked;
  for (std::size_t i = 0; i < changes.changed.size(); ++i) {
    if (changes.changed[i]) marked.push_back(i);
  }
  EXPECT_EQ(marked, (std::vector<std::size_t>{10, 2500}));
  EXPECT_EQ(changes.deleted_before, (std::vector<std::size_t>{1500}));
}

TEST(Revisions, NewScenesLetterOnFromTheKeptNumbers) {
  using Numbers = std::vector<std::optional<std::string>>;
  const struct {
    const char* what;
    Numbers locked;
    std::vector<std::string> numbers;
  } cases[] = {
      {"after 12 comes 12A, 12B", {"11", "12", {}, {}, "13"}, {"11", "12", "12A", "12B", "13"}},
      {"before 1 comes A1", {{}, {}, "1", "2"}, {"A1", "B1", "1", "2"}},
      {"between 12A and 13 comes 12B", {"12", "12A", {}, "13"}, {"12", "12A", "12B", "13"}},
      {"a number already taken is skipped", {"12", {}, "12A", "13"}, {"12", "12B", "12A", "13"}},
      {"after A1 comes B1", {"A1", {}, "1"}, {"A1", "B1", "1"}},
      {"an unusual written number gains a letter", {"7.1", {}}, {"7.1", "7.1A"}},
      {"at the end", {"40", {}}, {"40", "40A"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(locked_scene_numbers(c.locked), c.numbers) << c.what;
  }
  // Nothing kept counts from 1; more than 26 new scenes after a kept one go on to AA.
  EXPECT_EQ(locked_scene_numbers(Numbers(3, std::nullopt)),
            (std::vector<std::string>{"1", "2", "3"}));
  Numbers many(28, std::nullopt);
  many[0] = "5";
  const std::vector<std::string> numbers = locked_scene_numbers(many);
  EXPECT_EQ(numbers[26], "5Z");
  EXPECT_EQ(numbers[27], "5AA");
}

}  // namespace
}  // namespace fennel
