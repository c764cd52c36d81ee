/*
 * Tests that screenplay text keeps both its reading and its printed form as it moves between the
 * Fountain reader and writer, the plain-text printer, the Final Draft reader and writer, the JSON
 * document shape and the analysis. Two helpers flatten an element list into one comparable string:
 * `reading` gives each element's type letter and raw text, and `printed` gives the visible lines
 * of the plain-text output. Most tests read a Fountain string, check both flattenings, then write
 * it in another form and read it back to require the same reading. The Printer tests check that
 * text passed through escape_marks prints exactly as given, with no styles.
 */
#include "fennel/printing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fennel/analysis.h"
#include "fennel/fdx.h"
#include "fennel/fountain.h"
#include "fennel/json_shapes.h"
#include "fennel/plaintext.h"

namespace fennel {
namespace {

// One letter per type, so a whole reading fits on a line: "C:JOHN|D:Hello."
std::string reading(const ElementList& elements) {
  // The letter comes from indexing the literal with the enum's integer value, so ElementType's
  // order must match the letters; the expectations below use H for a scene heading, A for action,
  // C for a cue and D for dialogue.
  std::string out;
  for (const Element& e : elements) {
    // The separator goes only between elements, so an empty list reads as "" and a single element
    // has no leading bar.
    if (!out.empty()) out += '|';
    out += "HACPDTL"[static_cast<int>(e.type)];
    out += ':';
    // Text is appended raw, so a multi-line action keeps its '\n' inside one entry, as the
    // ActionLinesStayOneParagraph expectations show.
    out += e.text;
  }
  return out;
}

// The printed body, its lines trimmed and joined with '|', blank lines left out.
std::string printed(const ElementList& elements, bool numbers = false) {
  // An empty title and no title page leave only the body; numbers asks the printer to add scene
  // numbers such as "#1#".
  const std::string text = write_plain_text(elements, "", std::nullopt, numbers);
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A final line with no trailing newline runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    // Only leading spaces are trimmed, which strips the centring and indentation the printer adds;
    // a line of nothing but spaces counts as blank and is dropped.
    std::size_t first = line.find_first_not_of(' ');
    if (first != std::string_view::npos) {
      if (!out.empty()) out += '|';
      out += line.substr(first);
    }
    // Stepping past the newline ends the loop once pos reaches the size, so a trailing newline
    // adds no empty line.
    pos = end + 1;
  }
  return out;
}

// One Fountain input with its expected reading and its expected printed body.
struct Case {
  const char* fountain;
  const char* reads;  // nothing: not checked
  // An empty string means nothing is printed, as for a section line.
  const char* prints;
};

TEST(Printing, FountainReadsAndPrintsAsWritten) {
  // In the reads column a forced action keeps a backslash before a leading mark, so the stored
  // text is escaped, while the prints column shows the printer dropping it; the section line reads
  // as an action yet prints nothing.
  const Case cases[] = {
      // A forced action is printed whatever it looks like.
      {"!#MeToo is trending.", "A:\\#MeToo is trending.", "#MeToo is trending."},
      {"!= equals sign first.", "A:\\= equals sign first.", "= equals sign first."},
      {"!===", "A:\\===", "==="},
      {"!> mid <", "A:\\> mid <", "> mid <"},
      {"# ACT ONE", "A:# ACT ONE", ""},
      // Emphasis inside a word is text.
      {"john_doe_1 and 2*3*4 = 24", nullptr, "john_doe_1 and 2*3*4 = 24"},
      {"*she* _runs_ **now**", nullptr, "she runs now"},
      // An escaped note opener is text.
      {"\\[[hello]] she typed.", nullptr, "[[hello]] she typed."},
      {"[[a note]] she typed.", nullptr, "she typed."},
      // A leading dot in a speech is text.
      {"JOHN\n.45 caliber, I think.", "C:JOHN|D:.45 caliber, I think.",
       "JOHN|.45 caliber, I think."},
      // Centred capitals are centred lines, not a speech.
      {"> BRICK & STEEL <\n> FULL RETIRED <", "A:> BRICK & STEEL <|A:> FULL RETIRED <",
       "BRICK & STEEL|FULL RETIRED"},
      // A section or synopsis over a heading is no cue.
      {"# ACT TWO\nINT. HOUSE - DAY", "A:# ACT TWO|H:INT. HOUSE - DAY", "INT. HOUSE - DAY"},
      {"= She decides.\nEXT. PARK - DAY", "A:= She decides.|H:EXT. PARK - DAY", "EXT. PARK - DAY"},
      // Two spaces keep a speech going.
      {"JOHN\nHello.\n  \nStill John.", "C:JOHN|D:Hello.|D:|D:Still John.",
       "JOHN|Hello.|Still John."},
      // A cue with an extension in small letters.
      {"PETE (cont'd)\nWho?", "C:PETE|D:Who?", "PETE|Who?"},
      // Tabs that indent an action are kept.
      {"\tIndented.", "A:\tIndented.", "Indented."},
  };
  for (const Case& c : cases) {
    // Only the elements of the read file are checked; the title and title page are ignored.
    const ElementList elements = read_fountain_file(c.fountain).elements;
    // A null reads entry skips the reading check and keeps the print and round-trip checks.
    if (c.reads) {
      EXPECT_EQ(reading(elements), c.reads) << c.fountain;
    }
    EXPECT_EQ(printed(elements), c.prints) << c.fountain;
    // What is read is written back to read the same.
    const ElementList again =
        read_fountain_file(write_fountain_file(elements, "", std::nullopt, false)).elements;
    EXPECT_EQ(reading(again), reading(elements)) << c.fountain;
  }
}

TEST(Printing, ActionLinesStayOneParagraph) {
  struct Lines {
    const char* fountain;
    const char* reads;
    std::string plain;  // the whole plain text
  };
  // A '\n' inside a reads entry marks lines held in one action element; the plain column shows
  // each leading tab printed as four spaces and the centred END line preceded by 29 spaces of
  // padding.
  const Lines cases[] = {
      {"She runs.\nHe follows.\nThey stop.", "A:She runs.\nHe follows.\nThey stop.",
       "She runs.\nHe follows.\nThey stop.\n"},
      {"\tIndented.\nNext.\n\n\t\tTwice.", "A:\tIndented.\nNext.|A:\t\tTwice.",
       "    Indented.\nNext.\n\n        Twice.\n"},
      // Under a line of action, a forced line goes on with it whatever it looks like, and
      // capitals are no cue.
      {"Said.\nJOHN\n!INT. NOT A HEADING\n!# no section",
       "A:Said.\nJOHN\nINT. NOT A HEADING\n# no section",
       "Said.\nJOHN\nINT. NOT A HEADING\n# no section\n"},
      // A heading, a section or a centred line stays an element of its own.
      {"INT. A\nShe runs.\nINT. B", "H:INT. A|A:She runs.|H:INT. B",
       "INT. A\n\nShe runs.\n\nINT. B\n"},
      {"# Act\nShe runs.\n> END <", "A:# Act|A:She runs.|A:> END <",
       "She runs.\n\n" + std::string(29, ' ') + "END\n"},
  };
  for (const Lines& c : cases) {
    const ElementList elements = read_fountain_file(c.fountain).elements;
    EXPECT_EQ(reading(elements), c.reads) << c.fountain;
    // The whole output is compared here, unlike printed, so the blank lines between elements and
    // the final newline are checked too.
    EXPECT_EQ(write_plain_text(elements, "", std::nullopt, false), c.plain) << c.fountain;
    // Every form carries the lines back.
    Script script;
    // Only the elements are set, so the JSON round trip checks nothing but the element list.
    script.elements = elements;
    for (const ElementList& back :
         {read_fountain_file(write_fountain_file(elements, "", std::nullopt, false)).elements,
          read_script_document_json(script_document_json(script)).script.elements}) {
      EXPECT_EQ(reading(back), reading(elements)) << c.fountain;
    }
    std::string printed_only;
    for (const Element& e : elements) {
      // Elements starting with '#' are sections, which Final Draft does not carry, so only the
      // other texts are expected back, in order.
      if (!e.text.starts_with('#')) printed_only += (printed_only.empty() ? "" : "|") + e.text;
    }
    std::string from_fdx;
    for (const Element& e : read_fdx(write_fdx(elements, "", std::nullopt)).elements) {
      // Only texts are joined here; types are not compared for the Final Draft form.
      from_fdx += (from_fdx.empty() ? "" : "|") + e.text;
    }
    EXPECT_EQ(from_fdx, printed_only) << c.fountain;
  }
}

constexpr const char* kCutScene =
    "INT. ONE - DAY\n\nAnna waits.\n\n/*\nINT. CUT - NIGHT\n\nBORIS\nGone.\n*/\n\n"
    "INT. TWO - DAY\n\nANNA\nHere.\n";

TEST(Printing, CutMaterialStaysCutInEveryForm) {
  const ElementList elements = read_fountain_file(kCutScene).elements;
  // The plain text numbers the second printed scene 2.
  EXPECT_EQ(printed(elements, true),
            "INT. ONE - DAY #1#|Anna waits.|INT. TWO - DAY #2#|ANNA|Here.");
  // Final Draft carries none of the cut scene.
  const std::string fdx = write_fdx(elements, "", std::nullopt);
  // Neither the cut heading, its speaker nor the boneyard opener may reach the Final Draft text.
  EXPECT_EQ(fdx.find("CUT"), std::string::npos);
  EXPECT_EQ(fdx.find("BORIS"), std::string::npos);
  EXPECT_EQ(fdx.find("/*"), std::string::npos);
  // The analysis counts neither the cut scene nor its speaker.
  const Analysis analysis = analyze(elements);
  ASSERT_EQ(analysis.scenes.size(), 2U);
  // The analysis numbers the second counted scene 2, matching the printed number.
  EXPECT_EQ(analysis.scenes[1].n, 2);
  EXPECT_EQ(analysis.scenes[1].heading, "INT. TWO - DAY");
  ASSERT_EQ(analysis.speakers.size(), 1U);
  EXPECT_EQ(analysis.speakers[0].name, "ANNA");
  // The estimates count what is printed.
  ElementList without;
  for (const Element& e : read_fountain_file(kCutScene).elements) {
    if (e.text.find("CUT") == std::string::npos && e.text != "BORIS" && e.text != "Gone." &&
        e.text.find_first_of("/*") == std::string::npos) {
      without.push_back(e);
    }
  }
  // The line estimate must be the same as for a list that never held the cut material.
  EXPECT_EQ(line_estimate(elements), line_estimate(without));
  const std::vector<bool> shown = printed_elements(elements);
  // Five printed elements: two headings, "Anna waits.", the ANNA cue and "Here.".
  EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 5);
}

TEST(Printing, ContinuedCueAndNumbersComeFromThePrinter) {
  const ElementList elements =
      read_fountain_file("INT. A - DAY\n\nANNA\nOne.\n\n[[note]]\n\nANNA\nTwo.\n").elements;
  // The note prints nothing and does not break the speech run, so the second cue gets "(CONT'D)".
  EXPECT_EQ(printed(elements, true), "INT. A - DAY #1#|ANNA|One.|ANNA (CONT'D)|Two.");
  // With numbers on, prepare_for_output writes the scene number and "(CONT'D)" into the element
  // texts and keeps the note as an element, so these come from output preparation rather than from
  // the reader.
  EXPECT_EQ(reading(prepare_for_output(elements, true)),
            "H:INT. A - DAY #1#|C:ANNA|D:One.|A:[[note]]|C:ANNA (CONT'D)|D:Two.");
}

TEST(Printing, FinalDraftTextIsNotMarkup) {
  // Every paragraph holds text that would be a mark in Fountain; "&gt;" and "&lt;" are XML
  // entities, and the last two paragraphs are split into styled Text runs.
  const std::string file =
      "<FinalDraft><Content>"
      "<Paragraph Type=\"Action\"><Text>ann_lee_99@example.com wrote 2*3*4 _x_ "
      "*y*</Text></Paragraph>"
      "<Paragraph Type=\"Action\"><Text>[[not a note]] /* not boneyard */</Text></Paragraph>"
      "<Paragraph Type=\"Action\"><Text># not a section</Text></Paragraph>"
      "<Paragraph Type=\"Action\"><Text>= not a synopsis</Text></Paragraph>"
      "<Paragraph Type=\"Action\"><Text>===</Text></Paragraph>"
      "<Paragraph Type=\"Action\"><Text>&gt; not centred &lt;</Text></Paragraph>"
      "<Paragraph Type=\"Dialogue\"><Text>a \\* b</Text></Paragraph>"
      "<Paragraph Type=\"Action\"><Text Style=\"Bold\">and/</Text><Text> or /</Text>"
      "<Text Style=\"Italic\">x</Text></Paragraph>"
      "<Paragraph Type=\"Action\"><Text>Plain </Text><Text Style=\"Bold\">loud</Text>"
      "<Text> and </Text><Text Style=\"Bold+Underline\">both</Text><Text>.</Text></Paragraph>"
      "</Content></FinalDraft>";
  const FdxFile read = read_fdx(file);
  // Nine paragraphs give nine elements, so nothing is dropped as a note, section, synopsis or
  // boneyard.
  ASSERT_EQ(read.elements.size(), 9U);
  // Every mark prints as literal text, the entities decode to angle brackets and the styled runs
  // join into one line.
  EXPECT_EQ(printed(read.elements),
            "ann_lee_99@example.com wrote 2*3*4 _x_ *y*|[[not a note]] /* not boneyard */|"
            "# not a section|= not a synopsis|===|> not centred <|a \\* b|and/ or /x|"
            "Plain loud and both.");
  // Styled runs become emphasis marks in the element text: Bold as "**" and Bold+Underline as
  // "_**" and "**_".
  EXPECT_EQ(read.elements[8].text, "Plain **loud** and _**both**_.");
  // Written back, every paragraph and style is there again.
  const std::string written = write_fdx(read.elements, "", std::nullopt);
  // The combined style is written back as one run with both styles rather than as nested runs.
  EXPECT_NE(written.find("<Text Style=\"Bold+Underline\">both</Text>"), std::string::npos);
  const FdxFile again = read_fdx(written);
  EXPECT_EQ(reading(again.elements), reading(read.elements));
  // Through Fountain too.
  const ElementList fountain =
      read_fountain_file(write_fountain_file(read.elements, "", std::nullopt, false)).elements;
  EXPECT_EQ(reading(fountain), reading(read.elements));
}

TEST(Printing, MarksBecomeFinalDraftForms) {
  const ElementList elements =
      read_fountain_file("A *quiet* room.\n\n===\n\n> THE END <\n\n# Act\n\n= Synopsis\n").elements;
  const std::string fdx = write_fdx(elements, "", std::nullopt);
  // Italic emphasis becomes its own Text run with a style, splitting the surrounding text.
  EXPECT_NE(fdx.find("<Text>A </Text><Text Style=\"Italic\">quiet</Text><Text> room.</Text>"),
            std::string::npos);
  // An action paragraph that is both centred and starts a new page is expected, carrying the page
  // break and the centring as attributes.
  EXPECT_NE(fdx.find("<Paragraph Type=\"Action\" Alignment=\"Center\" StartsNewPage=\"Yes\">"),
            std::string::npos);
  EXPECT_NE(fdx.find("<Text>THE END</Text>"), std::string::npos);
  // None of the marks survive as text, and the section and synopsis are left out entirely.
  for (const char* gone : {"===", "Act</Text>", "Synopsis", "#", "&gt;"}) {
    EXPECT_EQ(fdx.find(gone), std::string::npos) << gone;
  }
  // Read back, they are the marks again.
  EXPECT_EQ(reading(read_fdx(fdx).elements), "A:A *quiet* room.|A:===|A:> THE END <");
}

TEST(Printing, EscapedTextPrintsAsItReads) {
  // Each string holds marks, escapes or partial marks that would change meaning if printed
  // unescaped.
  for (const char* text : {"a*b", "*x*", "_", "\\", "\\*", "[[x]]", "/*x*/", "#x", "=x",
                           "===", "> x <", "x_ _y", "\\[[", "**", "a\\_b", "> x"}) {
    Printer printer;
    const PrintedElement out =
        printer.next(Element{ElementType::Action, escape_marks(text), {}, false, {}});
    // After escaping, the printer must give plain text in the Text role, the original string and
    // no styles.
    EXPECT_EQ(out.role, MarkRole::Text) << text;
    EXPECT_EQ(out.text, text) << text;
    EXPECT_TRUE(out.styles.empty()) << text;
  }
}

TEST(Printing, LiteralTextSurvivesFountain) {
  // Text from Final Draft, where nothing is markup, through Fountain and back.
  const char* texts[] = {"a*b*c", "*x*",   "_under_", "\\",  "[[x]]", "/* x */", "#x",        "=x",
                         "===",   "> x <", "x_ _y",   "**",  "a\\_b", "a [[",    "b /*",      "~x",
                         "!x",    "@x",    ".x",      "(x)", "x ^",   "x #1#",   "x (CONT'D)"};
  // Each element type is tried on its own, with all the texts in one list.
  for (ElementType type : kElementTypes) {
    ElementList elements;
    for (const char* text : texts) {
      // Each dialogue line gets its own cue before it, so the reader takes it as dialogue.
      if (type == ElementType::Dialogue) elements.push_back({ElementType::Character, "ANN"});
      elements.push_back({type, escape_marks(text)});
    }
    const ElementList back =
        read_fountain_file(write_fountain_file(elements, "", std::nullopt, false)).elements;
    // A parenthetical's own parentheses are its printed form's.
    if (type != ElementType::Parenthetical) {
      EXPECT_EQ(reading(back), reading(elements)) << type_key(type);
    }
    // The lists must match in length for the paired loop to index both.
    ASSERT_EQ(back.size(), elements.size()) << type_key(type);
    Printer before;
    Printer after;
    // The two printers are fed in step, so any state they carry from element to element matches on
    // both sides.
    for (std::size_t i = 0; i < elements.size(); ++i) {
      EXPECT_EQ(after.next(back[i]).text, before.next(elements[i]).text) << elements[i].text;
    }
  }
}

TEST(Printing, WrittenSceneNumbersAreKept) {
  const ElementList elements =
      read_fountain_file("INT. HOUSE - DAY #12A#\n\nEXT. YARD - DAY\n\n.SHED #B7#\n\nINT. END\n")
          .elements;
  ASSERT_EQ(elements.size(), 4U);
  // The "#12A#" mark is taken out of the text and kept in number.
  EXPECT_EQ(elements[0].text, "INT. HOUSE - DAY");
  EXPECT_EQ(elements[0].number, "12A");
  EXPECT_EQ(elements[1].number, std::nullopt);
  // Written numbers print as written, and unnumbered headings get 13 after 12A and, past B7, 14.
  EXPECT_EQ(printed(elements, true),
            "INT. HOUSE - DAY #12A#|EXT. YARD - DAY #13#|SHED #B7#|INT. END #14#");
  // With numbering off, even written numbers are not printed.
  EXPECT_EQ(printed(elements, false), "INT. HOUSE - DAY|EXT. YARD - DAY|SHED|INT. END");
  // Every form carries the number back.
  const std::string fountain = write_fountain_file(elements, "", std::nullopt, false);
  // The writer puts a leading dot on this heading and keeps the number mark after it.
  EXPECT_NE(fountain.find(".INT. HOUSE - DAY #12A#\n"), std::string::npos) << fountain;
  const std::string fdx = write_fdx(elements, "", std::nullopt);
  EXPECT_NE(fdx.find("<Paragraph Type=\"Scene Heading\" Number=\"12A\">"), std::string::npos);
  Script script;
  script.elements = elements;
  for (const ElementList& back :
       {read_fountain_file(fountain).elements, read_fdx(fdx).elements,
        read_script_document_json(script_document_json(script)).script.elements}) {
    ASSERT_EQ(back.size(), 4U);
    EXPECT_EQ(back[0].number, "12A");
    EXPECT_EQ(back[2].number, "B7");
    // Numbers assigned while printing are never stored, so an unnumbered heading stays without one
    // in every form.
    EXPECT_EQ(back[1].number, std::nullopt);
  }
  const std::vector<OutlineEntry> outline = script_outline(elements);
  ASSERT_EQ(outline.size(), 4U);
  // The outline gives the second heading the same 13 the printer shows.
  EXPECT_EQ(outline[1].number, "13");
}

TEST(Printing, TitlePagePrintsItsEmphasis) {
  TitlePage page;
  page.author = "_**BRICK & STEEL**_";
  page.notes = "A *small* note";
  // With no elements only the title page is printed; the title is printed in capitals.
  const std::string text = write_plain_text({}, "*The* **Key**", page, false);
  EXPECT_NE(text.find("THE KEY"), std::string::npos) << text;
  EXPECT_NE(text.find("BRICK & STEEL"), std::string::npos) << text;
  EXPECT_NE(text.find("A small note"), std::string::npos) << text;
  // No emphasis mark may remain anywhere in the output.
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
  EXPECT_EQ(text.find('_'), std::string::npos) << text;
}

TEST(Printing, TitlePageKeepsTheWritersOwnKeys) {
  const FountainFile file = read_fountain_file(
      "Title: The Key\nFormat: Feature\nRevision: Blue\nContact: 1 Lane\n    Kochi\n\nINT. A\n");
  EXPECT_EQ(file.title, "The Key");
  ASSERT_TRUE(file.title_page);
  // The continuation line loses its indent and joins with a newline.
  EXPECT_EQ(file.title_page->contact, "1 Lane\nKochi");
  const auto own = [](const std::optional<TitlePage>& page) {
    std::string out;
    // A missing page reads as no entries.
    for (const TitlePageEntry& entry : page ? page->more : std::vector<TitlePageEntry>{}) {
      out += entry.key + "=" + entry.value + ";";
    }
    return out;
  };
  // Keys with no field go to more, in file order and spelt as written.
  EXPECT_EQ(own(file.title_page), "Format=Feature;Revision=Blue;");
  const std::string fountain =
      write_fountain_file(file.elements, *file.title, file.title_page, false);
  EXPECT_NE(fountain.find("Format: Feature\nRevision: Blue\n"), std::string::npos) << fountain;
  EXPECT_EQ(own(read_fountain_file(fountain).title_page), own(file.title_page));
  Script script;
  script.title_page = file.title_page;
  EXPECT_EQ(own(read_script_document_json(script_document_json(script)).script.title_page),
            own(file.title_page));
  const std::string text = write_plain_text(file.elements, *file.title, file.title_page, false);
  // Values of these keys print on lines of their own as written, not in capitals like the title.
  EXPECT_NE(text.find("\nFeature\nBlue\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("FEATURE"), std::string::npos) << text;
}

TEST(Printing, TitlePageComesBackFromFinalDraft) {
  TitlePage page;
  page.credit = "Written by";
  page.author = "Ann *Lee*";
  page.draft_date = "Blue draft";
  page.contact = "1 Lane\nKochi\n555 0100";
  page.copyright = "(c) 2026";
  page.notes = "A small note";
  page.more = {{"Revision", "Blue"}, {"Format", "Feature\nSecond line"}};
  // A title of two lines and every field filled, including a two-line value in more.
  const FdxFile back = read_fdx(write_fdx({}, "The Key\nPart Two", page));
  EXPECT_EQ(back.title, "The Key\nPart Two");
  ASSERT_TRUE(back.title_page);
  for (const TitlePageField& f : kTitlePageFields) {
    // kTitlePageFields gives a member pointer per named field, so each is compared without naming
    // it.
    EXPECT_EQ((*back.title_page).*f.member, page.*f.member) << f.label;
  }
  ASSERT_EQ(back.title_page->more.size(), 2U);
  EXPECT_EQ(back.title_page->more[0].key + "=" + back.title_page->more[0].value, "Revision=Blue");
  EXPECT_EQ(back.title_page->more[1].key + "=" + back.title_page->more[1].value,
            "Format=Feature\nSecond line");
  // Another program's title page keeps the lines of a paragraph.
  const FdxFile other = read_fdx(
      "<FinalDraft><TitlePage><Content>"
      "<Paragraph Alignment=\"Center\"><Text>THE KEY</Text></Paragraph>"
      "<Paragraph Alignment=\"Left\"><Text>12 Lane\nKochi\nKerala</Text></Paragraph>"
      "</Content></TitlePage></FinalDraft>");
  EXPECT_EQ(other.title, "THE KEY");
  ASSERT_TRUE(other.title_page);
  EXPECT_EQ(other.title_page->notes, "12 Lane\nKochi\nKerala");
}

TEST(Printing, BlankScriptWritesNoElementLine) {
  // An empty script writes a single newline, and a blank script with a title writes the title line
  // and blank lines that read back as no elements.
  EXPECT_EQ(write_fountain_file(read_fountain_file("").elements, "", std::nullopt, false), "\n");
  EXPECT_EQ(write_fountain_file(blank_elements(), "Title", std::nullopt, false),
            "Title: Title\n\n\n");
  EXPECT_TRUE(read_fountain_file("Title: Title\n\n\n").elements.empty());
}

}  // namespace
}  // namespace fennel
