#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "fennel/engine.h"
#include "test_engine.h"

namespace fennel {
namespace {

using testing::el;
using testing::make_test_engine;
using T = ElementType;

class SceneLengthTest : public ::testing::Test {
 protected:
  std::unique_ptr<Engine> engine = make_test_engine();

  std::vector<int> eighths(const ElementList& script) {
    return scene_eighths(script, engine->layout(script));
  }
};

ElementList scene(const std::string& heading, int one_line_actions) {
  ElementList out = {el(T::SceneHeading, heading)};
  for (int i = 0; i < one_line_actions; ++i) out.push_back(el(T::Action, "He waits."));
  return out;
}

ElementList join(std::initializer_list<ElementList> parts) {
  ElementList out;
  for (const ElementList& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(SceneLengthTest, ShortScenes) {
  // Heading 12 pt, five actions of 24 pt each, and the 24 pt before the next heading:
  // 156 pt, just under two eighths of 81 pt. The last scene runs to its last line only.
  EXPECT_EQ(eighths(join({scene("INT. A - DAY", 5), scene("INT. B - DAY", 2)})),
            (std::vector<int>{2, 1}));
  // A bare heading is still an eighth.
  EXPECT_EQ(eighths(scene("INT. A - DAY", 0)), (std::vector<int>{1}));
  EXPECT_TRUE(eighths({el(T::Action, "No scenes.")}).empty());
}

TEST_F(SceneLengthTest, AScenePastAPageBreakKeepsTheRestOfItsPage) {
  // Page 1 holds the heading and 26 actions (the last ending at y 708); the 12 pt left at
  // its foot stay the first scene's. Three actions follow on page 2, and the second heading
  // begins at y 156: 648 + 84 = 732 pt, nine eighths.
  const ElementList script = join({scene("INT. A - DAY", 29), scene("INT. B - DAY", 1)});
  const LayoutResult result = engine->layout(script);
  ASSERT_EQ(result.pages.size(), 2u);
  ASSERT_EQ(result.page_of[27], 2);
  EXPECT_EQ(scene_eighths(script, result), (std::vector<int>{9, 1}));
}

TEST_F(SceneLengthTest, LengthsAddUpToThePrintedPages) {
  std::mt19937 random(11);
  const std::vector<std::string> words = {"Anna", "waits", "வணக்கம்", "മലയാളം", "door", "x"};
  auto text = [&](int max_words) {
    std::string t;
    const int n = std::uniform_int_distribution(1, max_words)(random);
    for (int i = 0; i < n; ++i) t += words[random() % words.size()] + " ";
    return t;
  };
  ElementList script = {el(T::Action, "FADE IN:")};
  for (int s = 0; s < 120; ++s) {
    script.push_back(el(T::SceneHeading, "INT. ROOM " + std::to_string(s) + " - DAY"));
    const int beats = std::uniform_int_distribution(0, 14)(random);
    for (int b = 0; b < beats; ++b) {
      if (random() % 2) {
        script.push_back(el(T::Action, text(70)));
      } else {
        script.push_back(el(T::Character, random() % 2 ? "ANNA" : "RAVI (V.O.)"));
        script.push_back(el(T::Dialogue, text(50)));
      }
    }
  }
  const LayoutResult result = engine->layout(script);
  const std::vector<int> lengths = scene_eighths(script, result);
  ASSERT_EQ(lengths.size(), 120u);

  // The printed extent from the first heading to the bottom of the last page's last line,
  // read off the pages directly.
  const std::size_t first_heading = 1;
  const Page& first_page =
      result.pages[static_cast<std::size_t>(result.page_of[first_heading]) - 1];
  double top = 0;
  for (const Line& line : first_page.lines) {
    if (line.element == static_cast<int>(first_heading)) {
      top = line.y;
      break;
    }
  }
  double bottom = 0;
  for (const Line& line : result.pages.back().lines)
    bottom = std::max(bottom, line.y + line.height);
  const double pages = static_cast<double>(result.pages.size() - first_page.number) +
                       (std::min(bottom, 720.0) - 72) / 648 - (top - 72) / 648;
  const int sum = std::accumulate(lengths.begin(), lengths.end(), 0);
  EXPECT_GT(result.pages.size(), 20u);
  EXPECT_LE(std::abs(sum - pages * 8), static_cast<double>(lengths.size()));
  // Rounding to the nearest eighth keeps the total far closer than the bound.
  EXPECT_LE(std::abs(sum - pages * 8), 0.2 * static_cast<double>(lengths.size()));
}

}  // namespace
}  // namespace fennel
