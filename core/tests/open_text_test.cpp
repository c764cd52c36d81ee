/*
 * Tests how a named text is opened. classify_text picks the project, XML script or Fountain kind
 * from the name and leading content. title_from_file_name drops the last extension. open_text
 * produces the script with its title, elements and history, or a rejection with a message.
 * text_from_bytes is checked separately on raw bytes.
 */
#include "fennel/open_text.h"

#include <gtest/gtest.h>

namespace fennel {
namespace {

// A minimal XML script with a scene heading and an action paragraph, shared by the classification
// and open tests.
constexpr std::string_view kFinalDraft =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
    "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n"
    "<Content>\n"
    "<Paragraph Type=\"Scene Heading\"><Text>INT. BUS - NIGHT</Text></Paragraph>\n"
    "<Paragraph Type=\"Action\"><Text>Ravi sleeps.</Text></Paragraph>\n"
    "</Content>\n"
    "</FinalDraft>\n";

TEST(OpenText, Classification) {
  struct Case {
    const char* name;
    std::string_view text;
    TextKind expected;
  };
  // A .fennel name wins over any content, and JSON whose format is "fennel" is a project whatever
  // the name. An .FDX extension in any case selects the XML kind even with empty text. Content
  // selects it only when the FinalDraft tag is the first element after leading whitespace or the
  // XML declaration. A longer tag name, or another element first, falls back to Fountain, and only
  // the last extension counts.
  const Case cases[] = {
      {"a.fennel", "INT. HOUSE", TextKind::Project},
      {"x.txt", "\n {\"format\": \"fennel\", \"version\": 1}", TextKind::Project},
      {"x.FDX", "", TextKind::FinalDraft},
      {"export.xml", kFinalDraft, TextKind::FinalDraft},
      {"plain", "  <FinalDraft>", TextKind::FinalDraft},
      {"plain", "<FinalDraftX>", TextKind::Fountain},
      {"plain", "<?xml version=\"1.0\"?><Other/><FinalDraft>", TextKind::Fountain},
      {"x.txt", "INT. HOUSE - DAY", TextKind::Fountain},
      {"x.fdx.fountain", "INT. HOUSE - DAY", TextKind::Fountain},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_text(c.name, c.text), c.expected) << c.name << ": " << c.text;
  }
}

TEST(OpenText, TitleFromFileName) {
  // Only the text after the last dot is removed. A trailing dot with nothing after it is kept, and
  // a name without a dot is unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"pilot.final.fountain", "pilot.final"},
      {"notes", "notes"},
      {"notes.", "notes."},
      {"a..fdx", "a."},
      {"திரை.txt", "திரை"},
  };
  for (const auto& [name, title] : cases) EXPECT_EQ(title_from_file_name(name), title) << name;
}

TEST(OpenText, FountainTakesItsTitleFromTheFileOrTheName) {
  // A Title: key in the text overrides the file name.
  const OpenedText titled = open_text("whatever.fountain", "Title: Night Bus\n\nINT. BUS\n");
  EXPECT_EQ(titled.kind, TextKind::Fountain);
  EXPECT_EQ(titled.script.title, "Night Bus");

  const OpenedText named = open_text("pilot.final.fountain", "INT. BUS - NIGHT\n\nRavi sleeps.\n");
  EXPECT_FALSE(named.rejected);
  // Without a Title: key, the title comes from the name with its last extension dropped.
  EXPECT_EQ(named.script.title, "pilot.final");
  ASSERT_EQ(named.script.elements.size(), 2u);
  EXPECT_EQ(named.script.elements[0].type, ElementType::SceneHeading);
}

TEST(OpenText, NothingReadGivesTheBlankScript) {
  for (const char* name : {"empty.fountain", "empty.fdx"}) {
    // When only blank lines are read, both kinds give the blank script and take the title from the
    // name.
    const OpenedText opened = open_text(name, "\n\n");
    ASSERT_EQ(opened.script.elements.size(), 1u) << name;
    EXPECT_EQ(opened.script.elements[0].type, ElementType::SceneHeading);
    EXPECT_EQ(opened.script.elements[0].text, "");
    EXPECT_EQ(opened.script.elements[0].lang, std::nullopt);
    EXPECT_EQ(opened.script.title, "empty");
  }
}

TEST(OpenText, FinalDraft) {
  const OpenedText opened = open_text("bus.xml", kFinalDraft);
  EXPECT_EQ(opened.kind, TextKind::FinalDraft);
  EXPECT_EQ(opened.script.title, "bus");
  ASSERT_EQ(opened.script.elements.size(), 2u);
  EXPECT_EQ(opened.script.elements[1].text, "Ravi sleeps.");
}

TEST(OpenText, ProjectFiles) {
  const OpenedText bad = open_text("MyScript.FENNEL", "{ not json");
  EXPECT_TRUE(bad.rejected);
  // The message quotes the file name as given, including its case.
  EXPECT_EQ(bad.message,
            "MyScript.FENNEL is not a .fennel file this version can read. It may have been "
            "written by a newer fennel.");
  // A version other than 1 is rejected even when the JSON is well formed.
  EXPECT_TRUE(open_text("x.txt", R"({"format":"fennel","version":2,"script":[]})").rejected);

  const OpenedText good = open_text(
      "x.txt", R"({"format":"fennel","version":1,"title":"","script":[],)"
               R"("history":[{"at":"t","title":"Old","script":[{"type":"action","text":"a"}]}]})");
  EXPECT_FALSE(good.rejected);
  EXPECT_EQ(good.kind, TextKind::Project);
  // An empty title becomes "untitled", and history entries are read with their own scripts.
  EXPECT_EQ(good.script.title, "untitled");
  ASSERT_EQ(good.history.size(), 1u);
  EXPECT_EQ(good.history[0].script[0].text, "a");
}

TEST(OpenText, BytesReadAsThePageReadsAFile) {
  // The three leading bytes are dropped when present.
  EXPECT_EQ(text_from_bytes("\xEF\xBB\xBFTitle: A"), "Title: A");
  // A byte that is not valid UTF-8 is replaced, and the bytes around it are kept.
  EXPECT_EQ(text_from_bytes("a\xFF"
                            "b"),
            "a\xEF\xBF\xBD"
            "b");
  // Valid multibyte text passes through unchanged.
  EXPECT_EQ(text_from_bytes("வா"), "வா");
}

}  // namespace
}  // namespace fennel
