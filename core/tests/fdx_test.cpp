/*
 * Tests the FDX writer and reader. The writer tests check exact XML output, dual-dialogue blocks
 * and the dropping of control characters. The reader tests check round trips of elements and title
 * pages, paragraph types, text assembly, damaged input, encodings, surrounding markup and very
 * large input. shape flattens a list into "type:text|" entries, with "^" for a dual mark and flags
 * for a present language or id, so one string comparison checks all four. body wraps paragraphs in
 * the bare FinalDraft and Content envelope. The title-page helpers build a TitlePage section from
 * centred and left lines, then print each guessed field in kTitlePageFields order.
 */
#include "fennel/fdx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fennel/text.h"

namespace fennel {
namespace {

Element el(ElementType type, std::string text, bool dual = false) {
  Element element;
  element.type = type;
  element.text = std::move(text);
  element.dual = dual;
  return element;
}

using T = ElementType;

// Types, texts and dual marks, which is what a file carries.
std::string shape(const ElementList& elements) {
  std::string out;
  for (const Element& element : elements) {
    // The lang and id flags show only that a value is present, so an expectation without them
    // proves that nothing was restored into that member.
    out += std::string(type_key(element.type)) + ":" + element.text + (element.dual ? "^" : "");
    out += element.lang ? "[lang]" : "";
    out += element.id ? "[id]" : "";
    out += "|";
  }
  return out;
}

std::string body(std::string_view paragraphs) {
  return "<FinalDraft><Content>" + std::string(paragraphs) + "</Content></FinalDraft>";
}

TEST(FdxWrite, WritesTheDocumentLineByLine) {
  ElementList elements = {el(T::SceneHeading, "INT. TEA STALL"), el(T::Parenthetical, " beat "),
                          el(T::Lyric, "a <b> & \"c\" 'd'")};
  TitlePage page;
  page.author = "Jo";
  page.draft_date = "Draft 2\n\nMay";
  // A parenthetical is trimmed and given exactly one pair of parentheses, and a lyric is written
  // as a Singing paragraph. The characters <, >, & and the double quote are escaped, but the
  // apostrophe is not. The title and author paragraphs are centred and the draft date is
  // left-aligned. A multi-line value becomes one paragraph per line, and the empty middle line
  // becomes an empty Text.
  EXPECT_EQ(write_fdx(elements, "Tea", page),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
            "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n"
            "  <Content>\n"
            "    <Paragraph Type=\"Scene Heading\">\n"
            "      <Text>INT. TEA STALL</Text>\n"
            "    </Paragraph>\n"
            "    <Paragraph Type=\"Parenthetical\">\n"
            "      <Text>(beat)</Text>\n"
            "    </Paragraph>\n"
            "    <Paragraph Type=\"Singing\">\n"
            "      <Text>a &lt;b&gt; &amp; &quot;c&quot; 'd'</Text>\n"
            "    </Paragraph>\n"
            "  </Content>\n"
            "  <TitlePage>\n"
            "    <Content>\n"
            "    <Paragraph Type=\"General\" Alignment=\"Center\" FennelField=\"Title\">\n"
            "      <Text>Tea</Text>\n"
            "    </Paragraph>\n"
            "    <Paragraph Type=\"General\" Alignment=\"Center\" FennelField=\"Author\">\n"
            "      <Text>Jo</Text>\n"
            "    </Paragraph>\n"
            "    <Paragraph Type=\"General\" Alignment=\"Left\" FennelField=\"Draft date\">\n"
            "      <Text>Draft 2</Text>\n"
            "    </Paragraph>\n"
            "    <Paragraph Type=\"General\" Alignment=\"Left\" FennelField=\"Draft date\">\n"
            "      <Text></Text>\n"
            "    </Paragraph>\n"
            "    <Paragraph Type=\"General\" Alignment=\"Left\" FennelField=\"Draft date\">\n"
            "      <Text>May</Text>\n"
            "    </Paragraph>\n"
            "    </Content>\n"
            "  </TitlePage>\n"
            "</FinalDraft>\n");
}

TEST(FdxWrite, NoTitlePageBlockWithoutTitleOrFields) {
  // A title of only white space counts as no title, and a default TitlePage has no fields. So no
  // TitlePage element is written, and the file ends right after the body's Content.
  std::string out = write_fdx({el(T::Action, "x")}, "  ", TitlePage{});
  EXPECT_EQ(out.find("TitlePage"), std::string::npos);
  EXPECT_TRUE(out.ends_with("  </Content>\n</FinalDraft>\n"));
}

TEST(FdxWrite, EachDualPairHasItsOwnIndentedBlock) {
  // Each dual-marked cue pairs with the speech just before it, giving the pairs A+B, C+D and E+F.
  // Each pair must get its own block, not one block shared by the run of them.
  ElementList elements = {
      el(T::Character, "A"),       el(T::Dialogue, "one"),      el(T::Character, "B", true),
      el(T::Dialogue, "two"),      el(T::Character, "C"),       el(T::Dialogue, "three"),
      el(T::Character, "D", true), el(T::Dialogue, "four"),     el(T::Character, "E"),
      el(T::Dialogue, "five"),     el(T::Character, "F", true), el(T::Dialogue, "six"),
      el(T::Action, "after")};
  std::string out = write_fdx(elements, "", std::nullopt);
  std::size_t blocks = 0;
  // Searching again from at + 1 moves past the tag just found, so each opening tag is counted
  // once.
  for (std::size_t at = out.find("<DualDialogue>"); at != std::string::npos;
       at = out.find("<DualDialogue>", at + 1)) {
    ++blocks;
  }
  EXPECT_EQ(blocks, 3u);
  // A block sits inside a General paragraph, and an empty Text element follows the closing
  // DualDialogue.
  EXPECT_NE(out.find("    <Paragraph Type=\"General\">\n"
                     "      <DualDialogue>\n"
                     "        <Paragraph Type=\"Character\">\n"
                     "          <Text>A</Text>\n"
                     "        </Paragraph>\n"),
            std::string::npos);
  EXPECT_NE(out.find("          <Text>two</Text>\n"
                     "        </Paragraph>\n"
                     "      </DualDialogue>\n"
                     "      <Text></Text>\n"
                     "    </Paragraph>\n"
                     "    <Paragraph Type=\"General\">\n"
                     "      <DualDialogue>\n"
                     "        <Paragraph Type=\"Character\">\n"
                     "          <Text>C</Text>\n"),
            std::string::npos);
  EXPECT_NE(out.find("          <Text>six</Text>\n"
                     "        </Paragraph>\n"
                     "      </DualDialogue>\n"
                     "      <Text></Text>\n"
                     "    </Paragraph>\n"
                     "    <Paragraph Type=\"Action\">\n"
                     "      <Text>after</Text>\n"),
            std::string::npos);

  // Every pair comes back.
  EXPECT_EQ(shape(read_fdx(out).elements),
            "character:A|dialogue:one|character:B^|dialogue:two|character:C|dialogue:three|"
            "character:D^|dialogue:four|character:E|dialogue:five|character:F^|dialogue:six|"
            "action:after|");
}

// Characters XML 1.0 forbids are dropped, so that the file parses anywhere.
TEST(FdxWrite, ControlCharactersAreDropped) {
  std::string text = "a";
  // The NUL is appended on its own because a C string literal would end at it.
  text += '\0';
  // The literal is split after each hex escape, because a following letter that is a hex digit
  // would otherwise be read into the escape. The last three bytes are dropped as well, as the
  // expected text shows, while the tab survives.
  text +=
      "b\x07"
      "c\x1b"
      "\td\xEF\xBF\xBE";
  // The title goes through the same filtering, so "T\x01" is written as "T".
  const std::string out = write_fdx({el(T::Action, text)}, "T\x01", std::nullopt);
  EXPECT_NE(out.find("<Text>abc\td</Text>"), std::string::npos);
  EXPECT_NE(out.find("<Text>T</Text>"), std::string::npos);
  // Every byte of the output must be at least 0x20, a newline or a tab. Bytes of 0x80 and above
  // pass because the check is unsigned.
  for (char c : out) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t');
  const FdxFile back = read_fdx(out);
  EXPECT_FALSE(back.damaged);
  EXPECT_EQ(shape(back.elements), "action:abc\td|");
}

TEST(FdxWrite, UnpairedDualMarkWritesNoBlock) {
  // A has no dialogue before B, so B's mark has nothing to pair with and no block is written.
  std::string out = write_fdx(
      {el(T::Character, "A"), el(T::Character, "B", true), el(T::Dialogue, "hi")}, "", {});
  EXPECT_EQ(out.find("DualDialogue"), std::string::npos);
}

TEST(FdxRoundTrip, ElementsTitleAndTitlePageSurvive) {
  ElementList elements = {el(T::SceneHeading, "EXT. BOUNDARY WALL — NIGHT"),
                          el(T::Action, "Rain & <wind>."),
                          el(T::Character, "\u0BB0\u0BB5\u0BBF"),
                          el(T::Parenthetical, "(beat)"),
                          el(T::Dialogue, "\u0D28\u0D3F\u0D19\u0D4D\u0D19\u0D7E \"quoted\""),
                          el(T::Transition, "CUT TO:"),
                          el(T::Lyric, "la la"),
                          el(T::Action, "")};
  elements[2].lang = "ta";
  elements[2].id = "abcdefghij";
  TitlePage page;
  page.credit = "Written by";
  page.author = "Jo Writer";
  page.source = "Based on the novel\nby Someone";
  page.draft_date = "First draft";
  page.contact = "jo@example.com";
  page.copyright = "(c) 2026 Jo";
  // The title is read back from the title page's first paragraph.
  FdxFile read = read_fdx(write_fdx(elements, "Boundary", page));
  EXPECT_EQ(read.title, "Boundary");
  // The parenthetical loses its parentheses and the empty action survives. No flags appear, so the
  // language and id set on the cue are not carried through the file.
  EXPECT_EQ(shape(read.elements),
            "scene_heading:EXT. BOUNDARY WALL — NIGHT|action:Rain & <wind>.|"
            "character:\u0BB0\u0BB5\u0BBF|parenthetical:beat|"
            "dialogue:\u0D28\u0D3F\u0D19\u0D4D\u0D19\u0D7E \"quoted\"|transition:CUT TO:|"
            "lyric:la la|action:|");
  ASSERT_TRUE(read.title_page);
  EXPECT_EQ(read.title_page->credit, "Written by");
  EXPECT_EQ(read.title_page->author, "Jo Writer");
  EXPECT_EQ(read.title_page->source, "Based on the novel\nby Someone");
  EXPECT_EQ(read.title_page->draft_date, "First draft");
  EXPECT_EQ(read.title_page->contact, "jo@example.com");
  EXPECT_EQ(read.title_page->copyright, "(c) 2026 Jo");
  // A field that was never set stays absent rather than coming back empty.
  EXPECT_FALSE(read.title_page->notes);
}

TEST(FdxRead, ParagraphTypes) {
  struct Case {
    const char* type;
    const char* text;
    const char* expected;
  };
  // Several paragraph types fold into one element type. General, Shot, Cast List and unknown types
  // become action, and Lyrics and Singing both become lyric. An empty paragraph is kept only under
  // a known type. Type names must match in case, and a parenthetical loses every outer parenthesis
  // and space.
  const Case cases[] = {
      {"Scene Heading", "INT. X", "scene_heading:INT. X|"},
      {"General", "g", "action:g|"},
      {"Shot", "s", "action:s|"},
      {"Cast List", "c", "action:c|"},
      {"Lyrics", "l", "lyric:l|"},
      {"Singing", "l", "lyric:l|"},
      {"Transition", "CUT TO:", "transition:CUT TO:|"},
      {"Action", "", "action:|"},  // a known type keeps an empty paragraph
      {"New Act", "", ""},         // an unknown one drops it
      {"New Act", "Act two", "action:Act two|"},
      {"dialogue", "lower case", "action:lower case|"},  // types compare exactly
      {"Parenthetical", "((beat))", "parenthetical:beat|"},
      {"Parenthetical", "( beat ", "parenthetical:beat|"},
  };
  for (const Case& c : cases) {
    std::string xml = body(std::string("<Paragraph Type=\"") + c.type + "\"><Text>" + c.text +
                           "</Text></Paragraph>");
    EXPECT_EQ(shape(read_fdx(xml).elements), c.expected) << c.type << " / " << c.text;
  }
  // A paragraph with no Type reads as action, and one with neither a type nor text is dropped.
  EXPECT_EQ(shape(read_fdx(body("<Paragraph><Text>no type</Text></Paragraph>"
                                "<Paragraph></Paragraph>"))
                      .elements),
            "action:no type|");
}

TEST(FdxRead, TextAssembly) {
  struct Case {
    const char* paragraphs;
    const char* expected;
  };
  // Several Text children are joined without a separator. Text inside a child of Text is ignored.
  // When there is no Text child, the paragraph's own text is used, trimmed. CRLF and LF both count
  // as line breaks: an action keeps them as "\n", while dialogue joins its lines with spaces.
  // CDATA is taken literally.
  const Case cases[] = {
      {"<Paragraph Type='Action'><Text>Hel</Text><Text>lo</Text></Paragraph>", "action:Hello|"},
      // Only a Text element's own text counts, not that of elements inside it.
      {"<Paragraph Type='Action'><Text>a<Style>b</Style></Text></Paragraph>", "action:a|"},
      {"<Paragraph Type='Action'>  own text  </Paragraph>", "action:own text|"},
      // An action keeps its lines; other paragraphs run theirs together.
      {"<Paragraph Type='Action'><Text>one\r\ntwo\nthree</Text></Paragraph>",
       "action:one\ntwo\nthree|"},
      {"<Paragraph Type='Dialogue'><Text>one\r\ntwo\nthree</Text></Paragraph>",
       "dialogue:one two three|"},
      {"<Paragraph Type='Action'><Text><![CDATA[a < b & c]]></Text></Paragraph>",
       "action:a < b & c|"},
      {"<Paragraph Type='Action'><Text>&amp;lt; &nbsp; &#x0D2E;&#3374; &#xD800; &#x110000; "
       "&#99999999999999999999;</Text></Paragraph>",
       "action:&lt; &nbsp; \u0D2E\u0D2E &#xD800; &#x110000; &#99999999999999999999;|"},
      {"<Paragraph Type=\"Action\" Type='Dialogue'><Text>last wins</Text></Paragraph>",
       "dialogue:last wins|"},
      {"<Paragraph Type='Action'><Text>x</Text></Paragraph><Paragraph Type='Action'><Text/>"
       "</Paragraph>",
       "action:x|action:|"},
      {"<Paragraph Type='Act&#x69;on'><Text>&#0;</Text></Paragraph>", "action:\uFFFD|"},
      // A ">" inside an attribute belongs to its value.
      {"<Paragraph Type='Dialogue' Note='a>b'><Text>kept</Text></Paragraph>", "dialogue:kept|"},
      {"<Paragraph Type='Action'><Text><![CDATA[a <!-- b]]> c</Text></Paragraph>",
       "action:a <!-- b c|"},
  };
  // "&amp;lt;" decodes only once, and named references other than the XML ones stay literal. A
  // numeric reference decodes unless it names a surrogate, lies past U+10FFFF or overflows; in
  // those cases it is kept as written. "&#0;" becomes U+FFFD. References in attribute values
  // decode too, so "Act&#x69;on" is Action. Of two Type attributes the last one wins.
  for (const Case& c : cases) {
    EXPECT_EQ(shape(read_fdx(body(c.paragraphs)).elements), c.expected) << c.paragraphs;
  }
}

// A damaged file gives what was read before the damage, and says it was damaged.
TEST(FdxRead, DamagedFilesKeepWhatWasRead) {
  struct Case {
    const char* paragraphs;
    const char* expected;
  };
  // An unterminated Text still yields its paragraph. A closing tag with no matching opener is
  // skipped. A Content closed while a paragraph is open closes that paragraph, and the title page
  // after it is still read. An unquoted attribute value ends reading at that paragraph. A bare "<"
  // in text is dropped while the characters after it are kept. Every case is still flagged as
  // damaged.
  const Case cases[] = {
      {"<Paragraph Type='Action'><Text>open", "action:open|"},
      {"<Paragraph Type='Action'><Text>x</Text></Unknown></Paragraph>"
       "<Paragraph Type='Action'><Text/></Paragraph>",
       "action:x|action:|"},
      // The paragraph left open is closed with its Content; the title page after it reads.
      {"<Paragraph Type='Action'><Text>a</Text></Paragraph><Paragraph "
       "Type='Action'><Text>b</Content>"
       "<TitlePage><Content><Paragraph><Text>Title</Text></Paragraph></Content></TitlePage>",
       "action:a|action:b|"},
      {"<Paragraph Type='Action'><Text>a</Text></Paragraph><Paragraph Type=&quot;Dialogue&quot;>"
       "<Text>unquoted</Text></Paragraph>",
       "action:a|"},
      {"<Paragraph Type='Action'><Text>a < b <3</Text></Paragraph>", "action:a  b 3|"},
  };
  for (const Case& c : cases) {
    const FdxFile file = read_fdx(body(c.paragraphs));
    EXPECT_EQ(shape(file.elements), c.expected) << c.paragraphs;
    EXPECT_TRUE(file.damaged) << c.paragraphs;
  }
  EXPECT_EQ(
      read_fdx(body("<Paragraph Type='Action'><Text>a</Text></Paragraph><Paragraph Type='Action'>"
                    "<Text>b</Content><TitlePage><Content><Paragraph><Text>Tea</Text>"
                    "</Paragraph></Content></TitlePage>"))
          .title,
      "Tea");
  // A well-formed body is not flagged.
  EXPECT_FALSE(read_fdx(body("<Paragraph Type='Action'><Text>x</Text></Paragraph>")).damaged);
}

// Files in other encodings read as the text they hold.
TEST(FdxRead, DeclaredAndMarkedEncodings) {
  const std::string doc =
      "<FinalDraft><Content><Paragraph Type=\"Action\"><Text>Caf\u00e9 \u0D30\u0D35\u0D3F"
      "</Text></Paragraph></Content></FinalDraft>";
  // Each code point is written as a single 16-bit unit after a byte-order mark. That is enough
  // because every character here fits in one unit.
  const auto utf16 = [](std::string_view utf8, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char32_t c : decode_utf8(utf8)) {
      const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      out += big_endian ? hi : lo;
      out += big_endian ? lo : hi;
    }
    return out;
  };
  const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + doc;
  for (bool big_endian : {false, true}) {
    // The declaration and byte-order mark select UTF-16 in both byte orders, and a correct decode
    // is not flagged as damaged.
    const FdxFile file = read_fdx(utf16(declared, big_endian));
    EXPECT_EQ(shape(file.elements), "action:Caf\u00e9 \u0D30\u0D35\u0D3F|") << big_endian;
    EXPECT_FALSE(file.damaged);
  }
  const FdxFile latin1 = read_fdx(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><FinalDraft><Content>"
      "<Paragraph Type=\"Action\"><Text>Caf\xE9</Text></Paragraph></Content></FinalDraft>");
  // The declared ISO-8859-1 maps the single byte 0xE9 to é.
  EXPECT_EQ(shape(latin1.elements), "action:Caf\u00e9|");
  // Text that was decoded already keeps its characters whatever the declaration says.
  EXPECT_EQ(shape(read_fdx_text("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><FinalDraft>"
                                "<Content><Paragraph Type=\"Action\"><Text>Caf\u00e9</Text>"
                                "</Paragraph></Content></FinalDraft>")
                      .elements),
            "action:Caf\u00e9|");
  // Undeclared bytes that are not UTF-8 read as the replacement character.
  EXPECT_EQ(
      shape(read_fdx(body("<Paragraph Type='Action'><Text>Caf\xE9</Text></Paragraph>")).elements),
      "action:Caf\uFFFD|");
}

TEST(FdxRead, MarkupAroundTheDocument) {
  // The byte-order mark, declaration, DOCTYPE with an internal entity, comment and processing
  // instruction each hold paragraph-like markup, and none of it may be read. The entity is never
  // expanded. Only the first Content is read, and without a TitlePage there is neither a title nor
  // a title page.
  std::string xml =
      "\xEF\xBB\xBF<?xml version='1.0'?>\n"
      "<!DOCTYPE finaldraft [<!ENTITY x '<Paragraph Type=\"Action\"><Text>entity</Text>'>]>\n"
      "<!-- <FinalDraft><Content><Paragraph><Text>commented</Text></Paragraph> -->\n"
      "<FinalDraft><Content><?pi <Paragraph>?><Paragraph Type='Action'><Text>real</Text>"
      "</Paragraph></Content><Content><Paragraph><Text>second content</Text></Paragraph>"
      "</Content></FinalDraft>";
  FdxFile file = read_fdx(xml);
  EXPECT_EQ(shape(file.elements), "action:real|");
  EXPECT_FALSE(file.damaged);
  EXPECT_FALSE(file.title);
  EXPECT_FALSE(file.title_page);

  // Without a FinalDraft element the top level holds the body.
  EXPECT_EQ(shape(read_fdx("<Content><Paragraph Type='Dialogue'><Text>hi</Text></Paragraph>"
                           "</Content>")
                      .elements),
            "dialogue:hi|");
}

TEST(FdxRead, DualBlockMarksOnlyTheSecondCue) {
  // The Action paragraph that holds the block adds no element, and its own Text is dropped. Inside
  // the block, the second cue gets the mark even when it is wrapped in a Group element, and a
  // third cue gets none.
  std::string xml = body(
      "<Paragraph Type='Action'><Text>ignored</Text><DualDialogue>"
      "<Paragraph Type='Character'><Text>A</Text></Paragraph>"
      "<Paragraph Type='Dialogue'><Text>one</Text></Paragraph>"
      "<Group><Paragraph Type='Character'><Text>B</Text></Paragraph></Group>"
      "<Paragraph Type='Dialogue'><Text>two</Text></Paragraph>"
      "<Paragraph Type='Character'><Text>C</Text></Paragraph>"
      "</DualDialogue></Paragraph>");
  EXPECT_EQ(shape(read_fdx(xml).elements),
            "character:A|dialogue:one|character:B^|dialogue:two|character:C|");
}

// Centred lines come first and left-aligned lines after them, which is the order the guess reads
// them in.
std::vector<std::pair<std::string, bool>> lines_of(std::initializer_list<const char*> centred,
                                                   std::initializer_list<const char*> left) {
  std::vector<std::pair<std::string, bool>> lines;
  for (const char* line : centred) lines.emplace_back(line, true);
  for (const char* line : left) lines.emplace_back(line, false);
  return lines;
}

// The body Content is empty, so only the title page is read.
FdxFile read_title_page(const std::vector<std::pair<std::string, bool>>& lines) {
  std::string xml = "<FinalDraft><Content/><TitlePage><Content>";
  for (const auto& [text, centred] : lines) {
    xml += std::string("<Paragraph Type='General' Alignment='") + (centred ? "Center" : "Left") +
           "'><Text>" + text + "</Text></Paragraph>";
  }
  return read_fdx(xml + "</Content></TitlePage></FinalDraft>");
}

// Each field present on the page is printed through its member pointer and JSON key, in table
// order; absent fields are skipped.
std::string fields(const FdxFile& file) {
  std::string out = "title=" + file.title.value_or("<none>");
  if (!file.title_page) return out;
  for (const TitlePageField& field : kTitlePageFields) {
    const std::optional<std::string>& value = (*file.title_page).*(field.member);
    if (value) out += "; " + std::string(field.json_key) + "=" + *value;
  }
  return out;
}

TEST(FdxRead, TitlePageGuess) {
  struct Case {
    std::vector<std::pair<std::string, bool>> lines;
    const char* expected;
  };
  const Case cases[] = {
      {lines_of({"Tea", "Written by", "Jo Writer"}, {"12/05/2026"}),
       "title=Tea; credit=Written by; author=Jo Writer; draftDate=12/05/2026"},
      {lines_of({"Tea", "Screenplay by Jo Writer", "From a story", "by Ann"}, {}),
       "title=Tea; credit=Screenplay by; author=Jo Writer; source=From a story\nby Ann"},
      {lines_of({"Tea", "An early note", "  screen   story  BY Ann"}, {}),
       "title=Tea; credit=screen   story  BY; author=Ann; notes=An early note"},
      {lines_of({"Tea", "Based on the novel"}, {}), "title=Tea; source=Based on the novel"},
      {lines_of({"Tea", "Jo Writer"}, {}), "title=Tea; author=Jo Writer"},
      {lines_of({"Tea", "A film", "Jo", "Ann", "Sam"}, {}),
       "title=Tea; credit=A film; author=Jo; source=Ann\nSam"},
      // "Bystander" is not a by-line; nor is "Byline".
      {lines_of({"Tea", "Bystander"}, {}), "title=Tea; author=Bystander"},
      {lines_of({"Tea"}, {"Written by", "Jo Writer", "Adapted from a play", "Copyright 2026",
                          "All Rights Reserved.", "Revised 3/4/26", "Draft", "2026",
                          "A much longer line that mentions the year 2026 somewhere in it",
                          "+91 98470 12345", "www.example.com", "Agent: Sam", "Just a note"}),
       "title=Tea; credit=Written by; author=Jo Writer; source=Adapted from a play; "
       "draftDate=Revised 3/4/26, Draft, 2026; contact=+91 98470 12345\nwww.example.com\nAgent: "
       "Sam; copyright=Copyright 2026\nAll Rights Reserved.; notes=A much longer line that "
       "mentions the year 2026 somewhere in it\nJust a note"},
      // A by-line only counts in the tail while there is no credit.
      {lines_of({"Tea", "Jo", "Ann"}, {"Story by Sam", "Story by Sam"}),
       "title=Tea; credit=Jo; author=Ann; notes=Story by Sam\nStory by Sam"},
      // The title is the first line whatever its alignment; empty lines are dropped.
      {lines_of({}, {"Tea", "", "Jo"}), "title=Tea; notes=Jo"},
      {lines_of({}, {"Tea"}), "title=Tea"},
      {lines_of({}, {"Tea", "1/2/33", "12.12.12345", "year 1899", "v2100", "abc@d"}),
       "title=Tea; draftDate=1/2/33; contact=12.12.12345\nabc@d; notes=year 1899\nv2100"},
      {{}, "title=<none>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fields(read_title_page(c.lines)), c.expected)
        << (c.lines.empty() ? "" : c.lines.back().first);
  }
}

// A run of 100,000 opening tags, and then as many unmatched closers, must finish. No paragraph has
// text, so nothing is read.
TEST(FdxRead, TotalOnHostileInput) {
  // Deep nesting, unmatched closers and unterminated constructs must stay fast and safe.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<Paragraph>";
  for (int i = 0; i < 100000; ++i) deep += "</Text>";
  FdxFile nested = read_fdx("<FinalDraft><Content>" + deep);
  EXPECT_TRUE(nested.elements.empty());

  std::string dual = "<Content><Paragraph><DualDialogue>";
  // Each of the 30,000 unclosed Character paragraphs inside one DualDialogue still gives its own
  // element.
  for (int i = 0; i < 30000; ++i) dual += "<Paragraph Type='Character'>x";
  EXPECT_EQ(read_fdx(dual).elements.size(), 30000u);

  std::string broken_lines = "<Content><Paragraph Type='Action'><Text>";
  for (int i = 0; i < 100000; ++i) broken_lines += "a\r\n";
  FdxFile joined = read_fdx(broken_lines);
  ASSERT_EQ(joined.elements.size(), 1u);
  // CRLF collapses to LF in an action, and the final break is trimmed. That leaves 100,000 "a"
  // characters plus 99,999 newlines, which is 199,999 bytes.
  EXPECT_EQ(joined.elements[0].text.size(), 199999u);
  EXPECT_TRUE(joined.elements[0].text.starts_with("a\na\na"));

  // Each unterminated construct is repeated 20,000 times, and each run yields no element.
  for (std::string unit :
       {"<a ", "<a b=\"", "<![CDATA[", "<!--", "<?", "&#x1", "<!DOCTYPE", "<a b='c' d=\"e"}) {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += unit;
    EXPECT_TRUE(read_fdx(s).elements.empty()) << unit;
  }
  std::string bytes;
  // Every byte value inside a body gives no element, since no Paragraph tag forms.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  EXPECT_TRUE(read_fdx(body(bytes)).elements.empty());
}

}  // namespace
}  // namespace fennel
