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

TEST(Revisions, MarkingKeepsEarlierMarksAndNotesWhereElementsWent) {
  const ElementList before = draft({{H, "int. house - day"}, {A, "rain."}, {A, "wind."}});
  ElementList after = draft({{H, "int. house - day"}, {A, "rain!"}, {A, "sun."}});
  after[0].revision = 1;  // a mark of an earlier set on an element this change leaves alone
  std::optional<int> at_end;
  ElementList marked = mark_changes(before, after, 2, at_end);
  EXPECT_EQ(marked[0].revision, 1);
  EXPECT_EQ(marked[1].revision, 2);
  EXPECT_EQ(marked[2].revision, 2);
  EXPECT_EQ(at_end, std::nullopt);

  // Deletions: in the middle the next element carries the asterisk, at the end the script.
  marked = mark_changes(before, draft({{H, "int. house - day"}, {A, "wind."}}), 3, at_end);
  EXPECT_EQ(marked[1].deleted_before, 3);
  EXPECT_EQ(marked[1].revision, std::nullopt);
  marked = mark_changes(before, draft({{H, "int. house - day"}, {A, "rain."}}), 3, at_end);
  EXPECT_EQ(at_end, 3);
  EXPECT_FALSE(marked[1].deleted_before);
}

std::vector<std::string> numbers_of(const ElementList& elements) {
  std::vector<std::string> numbers;
  for (const Element& element : elements) {
    if (element.type == H) numbers.push_back(element.number.value_or("-"));
  }
  return numbers;
}

TEST(Revisions, LockedScenesKeepTheirNumbersThroughInsertsDeletionsAndUnlocking) {
  const ElementList locked = lock_scene_numbers(draft({{H, "int. a"},
                                                       {A, "one."},
                                                       {A, "/* int. hidden */"},
                                                       {H, "int. b"},
                                                       {A, "two."},
                                                       {H, "int. c"},
                                                       {A, "three."}}));
  EXPECT_EQ(numbers_of(locked), (std::vector<std::string>{"1", "2", "3"}));

  const auto heading = [](const char* text) { return Element{H, text}; };
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, Element>> inserts;  // at positions of the locked list
    std::vector<std::string> numbers;
  };
  const Case cases[] = {
      {"after 2", {{5, heading("int. new")}}, {"1", "2", "2A", "3"}},
      {"two after 3",
       {{7, heading("int. x")}, {7, heading("int. y")}},
       {"1", "2", "3", "3A", "3B"}},
      {"before 1", {{0, heading("int. first")}}, {"A1", "1", "2", "3"}},
  };
  for (const Case& c : cases) {
    ElementList elements = locked;
    for (auto it = c.inserts.rbegin(); it != c.inserts.rend(); ++it) {
      elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(it->first), it->second);
    }
    EXPECT_EQ(numbers_of(number_new_scenes(elements)), c.numbers) << c.what;
  }

  // Between 2A and 3 comes 2B.
  ElementList lettered = number_new_scenes([&] {
    ElementList e = locked;
    e.insert(e.begin() + 5, heading("int. new"));
    return e;
  }());
  lettered.insert(lettered.begin() + 6, heading("int. newer"));
  EXPECT_EQ(numbers_of(number_new_scenes(lettered)),
            (std::vector<std::string>{"1", "2", "2A", "2B", "3"}));

  // Scene 2 deleted whole: it comes back as OMITTED with its number, and a new scene after
  // scene 1 still letters from 1.
  ElementList cut = locked;
  cut.erase(cut.begin() + 3, cut.begin() + 5);
  ElementList kept = keep_omitted_scenes(locked, cut);
  ASSERT_EQ(kept.size(), 6u);
  EXPECT_EQ(kept[3].text, "OMITTED");
  EXPECT_EQ(kept[3].number, "2");
  EXPECT_EQ(numbers_of(kept), (std::vector<std::string>{"1", "2", "3"}));
  kept.insert(kept.begin() + 3, heading("int. new"));
  EXPECT_EQ(numbers_of(number_new_scenes(kept)), (std::vector<std::string>{"1", "1A", "2", "3"}));

  // Unlocking drops the omitted scenes and counts from 1 again.
  const ElementList unlocked = unlock_scene_numbers(kept);
  EXPECT_EQ(numbers_of(unlocked), (std::vector<std::string>{"-", "-", "-"}));
  EXPECT_EQ(unlocked.size(), 6u);
}

}  // namespace
}  // namespace fennel
