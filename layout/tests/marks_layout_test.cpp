// Fountain's presentation marks on the printed page: the layout, and the PDF drawn from it.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "fennel/engine.h"
#include "fennel/pdf.h"
#include "test_engine.h"

namespace fennel {
namespace {

using testing::el;
using testing::make_test_engine;
using T = ElementType;

// Joins the words' texts with single spaces, so a laid-out line can be compared with a plain
// string; a line with no words gives "".
std::string line_text(const Line& line) {
  std::string text;
  for (const auto& word : line.words) text += (text.empty() ? "" : " ") + word->text;
  return text;
}

// Returns the first line on the page whose joined text matches exactly, or nullptr, so callers
// assert non-null before reading through it.
const Line* find_line(const Page& page, std::string_view text) {
  for (const Line& line : page.lines) {
    if (line_text(line) == text) return &line;
  }
  return nullptr;
}

// Each Fountain mark is tried once: a section (0), a synopsis (1), bold (2), italic and a note
// (4), a page break (5), centring (6) and a boneyard spread over two elements (7, 8).
TEST(MarksLayout, AMarkedScriptPrintsWithoutItsMarks) {
  auto engine = make_test_engine();
  const ElementList script = {
      el(T::Action, "# ACT ONE"),                            // 0
      el(T::Action, "= Nila misses the ferry."),             // 1
      el(T::Action, "**FADE IN:**"),                         // 2
      el(T::SceneHeading, "EXT. JETTY - DUSK"),              // 3
      el(T::Action, "The water is *very* still. [[wide]]"),  // 4
      el(T::Action, "===="),                                 // 5
      el(T::Action, "> THE END <"),                          // 6
      el(T::Action, "/* cut from here"),                     // 7
      el(T::Action, "to here */"),                           // 8
  };
  const LayoutResult result = engine->layout(script);
  ASSERT_EQ(result.pages.size(), 2u);
  const Page& first = result.pages[0];
  const Page& second = result.pages[1];

  // Sections and synopses take no room: the first printed line tops the page.
  const Line* fade_in = find_line(first, "FADE IN:");
  ASSERT_NE(fade_in, nullptr);
  // The section and synopsis take no space, so FADE IN: lands at 72, the same y as any first line
  // on a page.
  EXPECT_DOUBLE_EQ(fade_in->y, 72);
  EXPECT_EQ(fade_in->fonts, std::vector<FontKey>{FontKey::LatinBold});
  // Bold keeps the Latin line box, so emphasis moves nothing on the page.
  EXPECT_DOUBLE_EQ(fade_in->height, 12);
  // The baseline sits 8.63671875 below the top of the 12-point box; 72 + 8.63671875 = 80.63671875
  // is the first baseline the PDF tests turn into 792 - 80.63671875 = 711.363.
  EXPECT_DOUBLE_EQ(fade_in->baseline - fade_in->y, 8.63671875);
  // Elements 0 and 1 print nothing, so element 2 is the first that the page records.
  EXPECT_EQ(first.first_element, 2u);

  const Line* heading = find_line(first, "EXT. JETTY - DUSK");
  ASSERT_NE(heading, nullptr);
  // The heading starts after FADE IN:'s 12-point line and 24 more of space above the heading.
  EXPECT_DOUBLE_EQ(heading->y, 72 + 12 + 24);
  const Line* action = find_line(first, "The water is very still.");
  ASSERT_NE(action, nullptr);
  // The words are The(0), water(1), is(2) and very(3), so only the starred word carries the italic
  // face, and the note [[wide]] leaves no word behind.
  EXPECT_EQ(action->words.at(3)->fonts, std::vector<FontKey>{FontKey::LatinItalic});
  EXPECT_EQ(action->words.at(2)->fonts, std::vector<FontKey>{FontKey::Latin});

  // The page break starts page 2 at THE END, centred across the text width.
  ASSERT_EQ(second.lines.size(), 2u);  // THE END and the page number
  const Line* end = find_line(second, "THE END");
  ASSERT_NE(end, nullptr);
  EXPECT_DOUBLE_EQ(end->y, 72);
  // The centre of the line is 108 + 216 = 324, halfway across the 432-wide text block that starts
  // at the 108 margin.
  EXPECT_DOUBLE_EQ(end->x + end->width / 2, 108 + 432.0 / 2);
  EXPECT_EQ(second.first_element, 6u);

  for (const Page& page : result.pages) {
    for (const Line& line : page.lines) {
      const std::string text = line_text(line);
      // None of the mark characters may survive into any printed line, on either page.
      EXPECT_EQ(text.find_first_of("*[]#=<>/"), std::string::npos) << text;
    }
  }
  // Element i is printed on page page_of[i]: elements 0 to 4 on page 1, and the break (5) through
  // the boneyard (8) on page 2.
  EXPECT_EQ(result.page_of, (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2}));

  // The italic face is described as leaning; the regular and bold ones stand upright.
  const std::string pdf = write_pdf(result.pages, engine->shaper(), "", false, Paper::Letter);
  std::smatch m;
  // Flags 68 is the PDF Italic bit (64) plus Symbolic (4), and the captured ItalicAngle must lean
  // by more than five degrees.
  const std::regex italic(
      R"(/FontName /[A-Z]{6}\+CourierPrime-Italic /Flags 68 .*/ItalicAngle (-[0-9.]+) )");
  ASSERT_TRUE(std::regex_search(pdf, m, italic));
  EXPECT_LT(std::stod(m[1].str()), -5);
  for (const char* upright : {"CourierPrime", "CourierPrime-Bold"}) {
    const std::regex face(std::string(R"(/FontName /[A-Z]{6}\+)") + upright +
                          R"( /Flags 4 [^>]*/ItalicAngle 0 )");
    EXPECT_TRUE(std::regex_search(pdf, face)) << upright;
  }
}

// Bold italic must use the same advances as the regular face, or the lines of the marked speech
// would break at other words.
TEST(MarksLayout, EmphasisWrapsLikePlainText) {
  auto engine = make_test_engine();
  const std::string words =
      "Every word of this speech is set in a heavier face, and still the speech breaks "
      "into lines exactly where the same words in the regular face break.";
  const ElementList plain = {el(T::Character, "NILA"), el(T::Dialogue, words)};
  // The whole speech is wrapped in *** so that every word, on every line, is bold italic.
  const ElementList bold = {el(T::Character, "NILA"), el(T::Dialogue, "***" + words + "***")};
  const Page a = engine->layout(plain).pages.at(0);
  const Page b = engine->layout(bold).pages.at(0);
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    EXPECT_EQ(line_text(a.lines[i]), line_text(b.lines[i]));
    EXPECT_DOUBLE_EQ(a.lines[i].y, b.lines[i].y);
    EXPECT_DOUBLE_EQ(a.lines[i].baseline, b.lines[i].baseline);
    // The widths are sums over different faces, so they are compared within 1e-9 instead of
    // exactly.
    EXPECT_NEAR(a.lines[i].width, b.lines[i].width, 1e-9);
  }
  EXPECT_EQ(b.lines.at(1).fonts, std::vector<FontKey>{FontKey::LatinBoldItalic});
}

TEST(MarksLayout, UnderlinesRunUnderTheWordsAndTheSpacesBetween) {
  auto engine = make_test_engine();
  const ElementList script = {el(T::Action, "A sign: _NO SWIMMING_ here.")};
  const LayoutResult result = engine->layout(script);
  const Line& line = result.pages.at(0).lines.at(0);
  ASSERT_EQ(line_text(line), "A sign: NO SWIMMING here.");
  // The words are A(0), sign:(1), NO(2) and SWIMMING(3).
  const Word& no = *line.words.at(2);
  const Word& swimming = *line.words.at(3);
  ASSERT_EQ(no.underlines.size(), 1u);
  // Each underlined word holds a single span running from 0 to its full width.
  EXPECT_EQ(no.underlines[0], std::make_pair(0.0, no.width));
  EXPECT_EQ(swimming.underlines[0], std::make_pair(0.0, swimming.width));
  EXPECT_TRUE(line.words.at(1)->underlines.empty());

  // One rule from the start of NO to the end of SWIMMING, after the text object.
  const std::string pdf = write_pdf(result.pages, engine->shaper(), "", false, Paper::Letter);
  // Matches an "x y w h re f" rectangle fill right after the ET that closes the text object.
  const std::regex rule(R"(ET\n([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) re\nf)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pdf, m, rule));
  const double space = engine->shaper().space();
  // The rule starts after A, sign: and the two spaces that follow them.
  const double start = line.x + line.words[0]->width + line.words[1]->width + 2 * space;
  EXPECT_NEAR(std::stod(m[1].str()), start, 0.001);
  // The rule is NO, one space and SWIMMING wide, so the space between the two words is underlined
  // as well.
  EXPECT_NEAR(std::stod(m[3].str()), no.width + space + swimming.width, 0.001);
  const double y = std::stod(m[2].str());
  // PDF y counts up from the bottom of the 792-point page: the rule lies below the baseline but
  // above the bottom of the line box.
  EXPECT_LT(y, 792 - line.baseline);  // below the baseline
  EXPECT_GT(y, 792 - line.y - line.height);
  EXPECT_GT(std::stod(m[4].str()), 0);
}

// The dialogue's backslashes escape the stars, and a transition keeps its arrows as plain text.
TEST(MarksLayout, MarksOutsideActionsAndEscapesStayText) {
  auto engine = make_test_engine();
  const ElementList script = {el(T::Character, "BOATMAN"), el(T::Dialogue, "Only \\*cash\\*."),
                              el(T::Transition, "> CUT TO: <")};
  const Page page = engine->layout(script).pages.at(0);
  EXPECT_NE(find_line(page, "Only *cash*."), nullptr);
  // The escaped stars stay in the regular face, with no italic.
  EXPECT_EQ(find_line(page, "Only *cash*.")->fonts, std::vector<FontKey>{FontKey::Latin});
  EXPECT_NE(find_line(page, "> CUT TO: <"), nullptr);
}

}  // namespace
}  // namespace fennel
