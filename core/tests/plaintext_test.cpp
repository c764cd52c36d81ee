/*
 * Tests write_plain_text, which lays a script out on a fixed-width grid. Each type gets an indent
 * and a width, some types are upper-cased, words wrap by grapheme width, transitions are
 * right-aligned, and an optional title block comes first. Presentation marks are printed as the
 * page shows them. body writes with no title and no title page, so only the element layout is
 * compared.
 */
#include "fennel/plaintext.h"

#include <gtest/gtest.h>

#include <string>

namespace fennel {
namespace {

using T = ElementType;

Element el(T type, std::string text, bool dual = false) {
  Element element;
  element.type = type;
  element.text = std::move(text);
  element.dual = dual;
  return element;
}

std::string sp(std::size_t n) {
  return std::string(n, ' ');
}

std::string body(const ElementList& elements, bool scene_numbers = false) {
  return write_plain_text(elements, "", std::nullopt, scene_numbers);
}

TEST(PlainText, LaysElementsOnTheGrid) {
  ElementList elements = {
      el(T::SceneHeading, "int. tea stall — day"),
      el(T::Action, "Steam rises.\nA kettle whistles."),
      el(T::Character, "ravi", true),
      el(T::Parenthetical, "(beat)"),
      el(T::Dialogue, "Two teas."),
      el(T::Parenthetical, "  "),
      el(T::Dialogue, ""),
      el(T::Transition, "cut to:"),
      el(T::Lyric, "la la"),
  };
  // Cues sit at 22, parentheticals at 16 and dialogue at 10, with no blank lines inside a speech
  // block. The dual flag on the cue does not change plain text. A whitespace-only parenthetical
  // prints as "()". "CUT TO:" is 7 columns, so 54 spaces make it end at column 61.
  EXPECT_EQ(body(elements),
            "INT. TEA STALL — DAY\n"
            "\n"
            "Steam rises.\nA kettle whistles.\n"
            "\n" +
                sp(22) + "RAVI\n" + sp(16) + "(beat)\n" + sp(10) + "Two teas.\n" + sp(16) + "()\n" +
                "\n"  // an empty dialogue is an empty line, without indent
                "\n" +
                sp(54) + "CUT TO:\n\n" + sp(10) + "la la\n");
}

TEST(PlainText, WrapsOnWordsByGraphemeWidth) {
  // Lines of at most 35 columns, broken only between words.
  std::string words = "The rain comes down on the tin roof and nobody in the stall says anything.";
  words += " Yes.";
  std::string out = body({el(T::Character, "A"), el(T::Dialogue, words)});
  // The first line is 28 letters plus 7 spaces, exactly 35. The second is 28 columns, and adding "
  // anything." would reach 38, so that word wraps.
  EXPECT_EQ(out, sp(22) + "A\n" + sp(10) + "The rain comes down on the tin roof\n" + sp(10) +
                     "and nobody in the stall says\n" + sp(10) + "anything. Yes.\n");

  // A word wider than the column stands alone and is not broken.
  std::string long_word(40, 'x');
  EXPECT_EQ(body({el(T::Dialogue, "a " + long_word + " b")}),
            sp(10) + "a\n" + sp(10) + long_word + "\n" + sp(10) + "b\n");

  // "கா" (consonant + vowel sign) is one column: 35 of them fill a line exactly.
  std::string tamil;
  for (int i = 0; i < 17; ++i) tamil += "\u0B95\u0BBE ";
  tamil += "\u0B95\u0BBE";  // 18 clusters + 17 spaces = 35 columns
  // The 35th column ends the first line exactly, so the next cluster goes to its own line.
  EXPECT_EQ(body({el(T::Dialogue, tamil + " \u0D2E\u0D3E")}),
            sp(10) + tamil + "\n" + sp(10) + "\u0D2E\u0D3E\n");

  // A transition ends at column 61 by grapheme width; a wider one starts at the margin.
  EXPECT_EQ(body({el(T::Transition, "\u0B95\u0BBE")}), sp(60) + "\u0B95\u0BBE\n");
  std::string wide(70, 'X');
  // At 70 columns the transition is wider than 61, so it gets no indent at all.
  EXPECT_EQ(body({el(T::Transition, wide)}), wide + "\n");
}

TEST(PlainText, ContinuedCuesAndSceneNumbers) {
  ElementList elements = {el(T::SceneHeading, "int. a"), el(T::Character, "RAVI"),
                          el(T::Dialogue, "One."),       el(T::Action, "He sips."),
                          el(T::Character, "ravi "),     el(T::Dialogue, "Two."),
                          el(T::SceneHeading, "ext. b")};
  // Continuation and scene numbers apply here as in prepare_for_output, and the cue "ravi " is
  // trimmed and upper-cased before " (CONT'D)" is added.
  EXPECT_EQ(body(elements, true), "INT. A #1#\n\n" + sp(22) + "RAVI\n" + sp(10) +
                                      "One.\n\nHe sips.\n\n" + sp(22) + "RAVI (CONT'D)\n" + sp(10) +
                                      "Two.\n\nEXT. B #2#\n");
}

TEST(PlainText, TitleBlock) {
  struct Case {
    const char* title;
    std::optional<TitlePage> page;
    std::string expected;
  };
  TitlePage author_only;
  author_only.author = "Jo Writer";
  TitlePage full;
  full.credit = "Written by";
  full.author = "Jo";
  full.source = "Based on\n  a story  ";
  full.draft_date = " May 2026 ";
  full.notes = "one\r\ntwo";
  full.contact = "  ";
  TitlePage blank;
  blank.notes = "  ";
  // Centred lines get floor((61 - width) / 2) spaces: "TEA" gets 29, "Jo Writer" 26, "Written by"
  // 25 and "Jo" 29. Each source line is trimmed and centred on its own. The draft date and notes
  // are flush left and trimmed, with CRLF turned into LF. A whitespace-only contact is dropped. An
  // empty title is omitted, and a blank page acts like no page. Three blank lines follow the
  // block.
  const Case cases[] = {
      {"", std::nullopt, "!\n"},
      {"", blank, "!\n"},
      {"Tea", std::nullopt, sp(29) + "TEA\n\n\n\n!\n"},
      {"Tea", author_only, sp(29) + "TEA\n\n" + sp(26) + "Jo Writer\n\n\n\n!\n"},
      {"", author_only, sp(26) + "Jo Writer\n\n\n\n!\n"},
      {"Tea", full,
       sp(29) + "TEA\n\n" + sp(25) + "Written by\n" + sp(29) + "Jo\n" + sp(26) + "Based on\n" +
           sp(27) + "a story\n\nMay 2026\none\ntwo\n\n\n\n!\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_plain_text({el(T::Action, "!")}, c.title, c.page, false), c.expected)
        << c.title;
  }
  // An empty element list still writes a single newline.
  EXPECT_EQ(write_plain_text({}, "", std::nullopt, false), "\n");
}

}  // namespace
}  // namespace fennel

namespace fennel {
namespace {

TEST(PlainText, PrintsPresentationMarksAsThePageDoes) {
  const ElementList elements = {
      el(ElementType::Action, "# ACT ONE"),
      el(ElementType::Action, "= She misses the ferry."),
      el(ElementType::Action, "**FADE IN:**"),
      el(ElementType::Action, "The water is *very* still. [[wide]]"),
      el(ElementType::Action, "/* cut"),
      el(ElementType::Character, "CLERK"),
      el(ElementType::Dialogue, "Closed. */"),
      el(ElementType::Character, "NILA"),
      el(ElementType::Dialogue, "Only \\*cash\\*, _please_."),
      el(ElementType::Action, "===="),
      el(ElementType::Action, "> THE END <"),
  };
  // The section and synopsis lines print nothing. Bold and italic marks are dropped, and the note
  // is removed along with the space before it. The boneyard hides the whole CLERK exchange and its
  // separators. Escaped asterisks print as literal characters. The page break prints nothing. "THE
  // END" is 7 wide, so it is centred with 27 spaces.
  EXPECT_EQ(write_plain_text(elements, "", std::nullopt, false),
            "FADE IN:\n"
            "\n"
            "The water is very still.\n"
            "\n" +
                sp(22) + "NILA\n" + sp(10) + "Only *cash*, please.\n" + "\n" + sp(27) +
                "THE END\n");
}

}  // namespace
}  // namespace fennel
