#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fennel/engine.h"
#include "fennel/revisions.h"
#include "test_engine.h"

namespace fennel {
namespace {

using testing::el;
using testing::make_test_engine;
using T = ElementType;

std::string line_text(const Line& line) {
  std::string text;
  for (const auto& word : line.words) text += (text.empty() ? "" : " ") + word->text;
  return text;
}

// A script of numbered scenes, each a heading and two actions of several lines, every
// element with an id: `scenes` scenes run to about a page each three.
ElementList script_of(int scenes) {
  ElementList elements;
  for (int s = 0; s < scenes; ++s) {
    elements.push_back(el(T::SceneHeading, "INT. ROOM " + std::to_string(s) + " - DAY"));
    for (int a = 0; a < 2; ++a) {
      std::string text;
      for (int w = 0; w < 60; ++w) text += "word" + std::to_string(s) + " ";
      elements.push_back(el(T::Action, text + "end."));
    }
  }
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i].id = "e" + std::to_string(i);
  return elements;
}

Script with_sets(ElementList elements) {
  Script script;
  script.elements = std::move(elements);
  script.revisions =
      Revisions{{{1, "Blue", "#8eb8e5", "2026-12-01"}, {2, "Pink", "#f4a7c3", "2026-12-16"}},
                2,
                std::nullopt};
  return script;
}

// Page by page: the y of each asterisk, and the y of each line of an element that should
// carry one.
struct Seen {
  std::vector<std::set<double>> asterisks, expected;
  std::vector<std::string> headers;
};

Seen look(const LayoutResult& result, const std::set<int>& marked_lines_of,
          const std::set<int>& first_line_of) {
  Seen seen;
  std::set<int> met;
  for (const Page& page : result.pages) {
    std::set<double> asterisks, expected;
    std::map<double, std::string> header_words;
    for (const Line& line : page.lines) {
      const std::string text = line_text(line);
      if (line.element < 0 && text == "*") {
        asterisks.insert(line.y);
        EXPECT_DOUBLE_EQ(line.x, 558);
      }
      if (line.element < 0 && line.y == 36) header_words[line.x] = text;
      if (line.element < 0) continue;
      if (marked_lines_of.contains(line.element)) expected.insert(line.y);
      if (first_line_of.contains(line.element) && met.insert(line.element).second) {
        expected.insert(line.y);
      }
    }
    seen.asterisks.push_back(asterisks);
    seen.expected.push_back(expected);
    std::string header;
    for (const auto& [x, words] : header_words) header += (header.empty() ? "" : " | ") + words;
    seen.headers.push_back(header);
  }
  return seen;
}

TEST(RevisionLayout, AsterisksStandBesideEveryLineOfTheChosenSetsMarks) {
  auto engine = make_test_engine();
  Script script = with_sets(script_of(6));
  script.elements[4].revision = 2;         // page 1 or 2: a current mark
  script.elements[13].revision = 1;        // an earlier set's mark, further on
  script.elements[16].deleted_before = 2;  // something deleted before it
  const LayoutResult plain = engine->layout(script.elements, {});

  struct Case {
    RevisionChoice choice;
    std::set<int> marked, deleted;
  };
  for (const Case& c :
       {Case{RevisionChoice::Current, {4}, {16}}, Case{RevisionChoice::All, {4, 13}, {16}},
        Case{RevisionChoice::None, {}, {}}}) {
    const LayoutResult result =
        engine->layout(script.elements, script_layout_options(script, {}, c.choice));
    // The marks add asterisks and headers only: every page breaks where it did.
    ASSERT_EQ(result.page_of, plain.page_of);
    const Seen seen = look(result, c.marked, c.deleted);
    for (std::size_t p = 0; p < result.pages.size(); ++p) {
      EXPECT_EQ(seen.asterisks[p], seen.expected[p]) << "page " << p + 1;
      // The header names the current set on exactly the pages that hold its marks.
      const int page = result.pages[p].number;
      const bool current = c.choice != RevisionChoice::None &&
                           (page == result.page_of[4] || page == result.page_of[16]);
      const std::string number = page == 1 ? "" : std::to_string(page) + ".";
      EXPECT_EQ(seen.headers[p],
                current ? (page == 1 ? "Pink Rev. 16/12/2026" : "Pink Rev. 16/12/2026 | " + number)
                        : number)
          << "page " << page;
    }
  }
}

TEST(RevisionLayout, AScriptWithoutMarksLaysOutAsBefore) {
  auto engine = make_test_engine();
  const Script script = with_sets(script_of(4));
  const LayoutResult plain = engine->layout(script.elements, {});
  const LayoutResult marked =
      engine->layout(script.elements, script_layout_options(script, {}, RevisionChoice::All));
  EXPECT_EQ(layout_to_json(marked), layout_to_json(plain));
}

// The printed numbers of the pages and the element each begins with.
std::vector<std::pair<std::string, std::string>> pages_of(const ElementList& elements,
                                                          const LayoutResult& result) {
  std::vector<std::pair<std::string, std::string>> pages;
  for (const Page& page : result.pages) {
    const std::string number = page.label.empty() ? std::to_string(page.number) : page.label;
    std::string start = page.start_element ? elements[*page.start_element].id.value_or("?") : "";
    if (page.start_line > 0) start += "+" + std::to_string(page.start_line);
    pages.emplace_back(number, start);
  }
  return pages;
}

TEST(RevisionLayout, LockedPagesKeepTheirStartsAndNumbers) {
  auto engine = make_test_engine();
  const ElementList original = script_of(15);
  const LayoutResult before = engine->layout(original, {});
  ASSERT_GE(before.pages.size(), 5u);
  const std::vector<LockedPage> locked = lock_pages(original, before);
  ASSERT_EQ(locked.size(), before.pages.size());
  LayoutOptions options;
  options.locked_pages = locked;
  const auto lay = [&](const ElementList& elements) {
    return pages_of(elements, engine->layout(elements, options));
  };
  const auto starts = pages_of(original, before);

  // Locked and unchanged, the pages are the same, page breaks inside paragraphs included.
  EXPECT_EQ(lay(original), starts);
  EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [](const auto& page) {
    return page.second.find('+') != std::string::npos;
  }));

  // An insert that overflows page 2: the rest goes on 2A; page 3 begins where it did.
  ElementList grown = original;
  const auto page2 = static_cast<std::ptrdiff_t>(
      std::find_if(grown.begin(), grown.end(),
                   [&](const Element& e) { return e.id == locked[1].id; }) -
      grown.begin());
  for (int i = 0; i < 6; ++i) {
    Element added = el(T::Action, "An added paragraph " + std::to_string(i) + ".");
    added.id = "n" + std::to_string(i);
    grown.insert(grown.begin() + page2 + 1, added);
  }
  auto pages = lay(grown);
  ASSERT_GE(pages.size(), starts.size() + 1);
  EXPECT_EQ(pages[0], starts[0]);
  EXPECT_EQ(pages[1], starts[1]);
  EXPECT_EQ(pages[2].first, "2A");
  for (std::size_t p = 2; p < starts.size(); ++p) EXPECT_EQ(pages[p + 1], starts[p]) << p;

  // A deletion on page 1 leaves it short: nothing is pulled up from page 2.
  ElementList shrunk = original;
  shrunk.erase(shrunk.begin() + 1);
  EXPECT_EQ(lay(shrunk), starts);

  // A page emptied (the first that begins, as the next does, with an element): it folds
  // into the page before, printed "4-5"; the page after keeps its number.
  std::size_t k = 1;
  while (k + 1 < locked.size() && (locked[k].line != 0 || locked[k + 1].line != 0)) ++k;
  ASSERT_LT(k + 1, locked.size()) << "the test needs a page that begins with an element";
  ElementList emptied;
  for (std::size_t i = 0; i < original.size(); ++i) {
    if (i < locked[k].at || i >= locked[k + 1].at) emptied.push_back(original[i]);
  }
  pages = lay(emptied);
  ASSERT_EQ(pages.size(), starts.size() - 1);
  EXPECT_EQ(pages[k - 1].first, starts[k - 1].first + "-" + starts[k].first);
  EXPECT_EQ(pages[k], starts[k + 1]);
}

TEST(RevisionLayout, LockedSceneNumbersPrintWithTheirLetters) {
  auto engine = make_test_engine();
  Script script;
  script.elements = lock_scene_numbers(script_of(3));
  script.elements.insert(script.elements.begin() + 3, el(T::SceneHeading, "INT. NEW - DAY"));
  script.elements.insert(script.elements.begin(), el(T::SceneHeading, "INT. FIRST - DAY"));
  script.scene_numbers_locked = true;
  ElementList numbered;
  const ElementList& printed = printed_script_elements(script, numbered);
  const LayoutResult result =
      engine->layout(printed, script_layout_options(script, {}, RevisionChoice::Current));
  std::vector<std::string> numbers;
  for (const Page& page : result.pages) {
    for (const Line& line : page.lines) {
      if (line.element < 0 && line.x < 72) numbers.push_back(line_text(line));
    }
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"A1", "1", "1A", "2", "3"}));
}

}  // namespace
}  // namespace fennel
