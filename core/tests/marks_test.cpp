/*
 * Tests MarkReader, which turns an element's text into printed text with one style per printed
 * byte, a role, and per-byte codes. print is first checked one element at a time with a fresh
 * reader. It is then checked on a sequence that shares one reader, where an open note or boneyard
 * carries from one element into the next, and carried() reports that open state. read exposes a
 * code for every input byte.
 */
#include "fennel/marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fennel {
namespace {

// A style per printed byte as one digit each (italic 1, bold 2, underline 4), or empty
// when nothing is styled.
std::string styles_of(const PrintedText& printed) {
  std::string out;
  // Styles are bit sums of at most 7, so one digit per byte suffices: bold with italic is 3,
  // underline with bold is 6.
  for (std::uint8_t s : printed.styles) out += static_cast<char>('0' + s);
  return out;
}

struct Case {
  const char* text;
  ElementType type;
  MarkRole role;
  const char* printed;
  const char* styles;
};

TEST(Marks, PrintsEachMarkAsWritersToolsDo) {
  // Each row gives text, element type, expected role, printed text and style digits. In "it bo bi
  // un" the words are styled 1, 2, 3 and 4 and the spaces 0. Centring with > and < applies only to
  // action, so the dialogue row keeps the marks as text.
  const Case cases[] = {
      {"plain words", ElementType::Action, MarkRole::Text, "plain words", ""},
      {"*it* **bo** ***bi*** _un_", ElementType::Action, MarkRole::Text, "it bo bi un",
       "11022033044"},
      {"**bold *both* bold**", ElementType::Dialogue, MarkRole::Text, "bold both bold",
       "22222333322222"},
      {"_**x**_", ElementType::Dialogue, MarkRole::Text, "x", "6"},
      {"\\*cash\\* and \\_", ElementType::Dialogue, MarkRole::Text, "*cash* and _", ""},
      {"a * b * c", ElementType::Action, MarkRole::Text, "a * b * c", ""},
      {"5*3", ElementType::Action, MarkRole::Text, "5*3", ""},
      {"name: ____", ElementType::Action, MarkRole::Text, "name: ____", ""},
      {"****", ElementType::Action, MarkRole::Text, "****", ""},
      {"He waits. [[faster here]] Then goes.", ElementType::Action, MarkRole::Text,
       "He waits.  Then goes.", ""},
      {"[[only a note]]", ElementType::Action, MarkRole::Hidden, "", ""},
      {"[[only a note]]", ElementType::Dialogue, MarkRole::Hidden, "", ""},
      {"a /* cut */ b", ElementType::Dialogue, MarkRole::Text, "a  b", ""},
      {"> THE END <", ElementType::Action, MarkRole::Centred, "THE END", ""},
      {"> **END** <", ElementType::Action, MarkRole::Centred, "END", "222"},
      {"> THE END <", ElementType::Dialogue, MarkRole::Text, "> THE END <", ""},
      {"===", ElementType::Action, MarkRole::PageBreak, "", ""},
      {"  ======  ", ElementType::Action, MarkRole::PageBreak, "", ""},
      {"==", ElementType::Action, MarkRole::Hidden, "", ""},
      {"= She decides.", ElementType::Action, MarkRole::Hidden, "", ""},
      {"## Act two", ElementType::Action, MarkRole::Section, "", ""},
      {"#1 fan", ElementType::Dialogue, MarkRole::Text, "#1 fan", ""},
      {"INT./EXT. CAR - DAY", ElementType::SceneHeading, MarkRole::Text, "INT./EXT. CAR - DAY", ""},
      {"", ElementType::Action, MarkRole::Text, "", ""},
  };
  // A fresh reader per case keeps one case's open mark from leaking into the next.
  for (const Case& c : cases) {
    MarkReader reader;
    const PrintedText printed = reader.print(c.type, c.text);
    EXPECT_EQ(printed.role, c.role) << c.text;
    EXPECT_EQ(printed.text, c.printed) << c.text;
    EXPECT_EQ(styles_of(printed), c.styles) << c.text;
    // carried must be zero after every case, so each case opens and closes its marks within its
    // own text.
    EXPECT_EQ(reader.carried(), 0) << c.text;
  }
}

TEST(Marks, NotesAndBoneyardRunOnAcrossElements) {
  MarkReader reader;
  struct Step {
    const char* text;
    MarkRole role;
    const char* printed;
  };
  // The steps run in order through one reader. The boneyard opened in step 1 hides all of step 2,
  // even though it reads as a scene heading, and it closes in step 3. The note opened in step 4
  // closes in step 5.
  const Step steps[] = {
      {"Kept. /* cut from here", MarkRole::Text, "Kept."},
      {"INT. OFFICE - DAY", MarkRole::Hidden, ""},
      {"still cut */ back", MarkRole::Text, "back"},
      {"[[a note that", MarkRole::Hidden, ""},
      {"goes on]] and ends", MarkRole::Text, "and ends"},
      {"***", MarkRole::Text, "***"},
  };
  // The final "***" prints as it stands, so it neither opens emphasis nor leaves state behind.
  for (const Step& step : steps) {
    const PrintedText printed = reader.print(ElementType::Action, step.text);
    EXPECT_EQ(printed.role, step.role) << step.text;
    EXPECT_EQ(printed.text, step.printed) << step.text;
  }
  EXPECT_EQ(reader.carried(), 0);
  // An unclosed boneyard leaves state behind, so carried turns non-zero.
  reader.print(ElementType::Action, "/* open");
  EXPECT_NE(reader.carried(), 0);
}

TEST(Marks, CodesCoverEveryByteOfTheText) {
  MarkReader reader;
  const std::string text = "a **b** [[n]] \\_";
  const MarkedText marked = reader.read(ElementType::Action, text);
  // There is one code per input byte, including marks and hidden bytes that print nothing.
  ASSERT_EQ(marked.codes.size(), text.size());
  std::string kinds;
  // The hidden bit is tested first, so a hidden mark sign reads as h and not m.
  for (std::uint8_t code : marked.codes) {
    kinds += (code & kMarkHidden) != 0 ? 'h'
             : (code & kMarkSign) != 0 ? 'm'
                                       : (code != 0 ? 's' : '.');
  }
  // Traced byte by byte: "a " is plain, "**" is marks, "b" is styled, "**" is marks, the space is
  // plain, "[[n]]" is five hidden bytes, the space is plain, the backslash is a mark, and the
  // escaped "_" is plain.
  EXPECT_EQ(kinds, "..mmsmm.hhhhh.m.");
}

}  // namespace
}  // namespace fennel
