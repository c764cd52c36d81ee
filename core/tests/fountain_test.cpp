/*
 * Tests the Fountain body writer and reader, the sidecar that carries languages by element
 * position, title-page blocks, and whole-file reading and writing. Shape keeps what a text round
 * trip preserves: type, text, language and dual mark. shapes and elements convert in both
 * directions, with ids left empty on the way in and checked separately on the way out. Writer
 * tests compare exact text. Round-trip tests write a list, read it back with the writer's sidecar
 * and compare shapes, including 2000 lists generated from a fixed seed. Names in scripts without
 * letter case cannot be told apart as cues by capitals, and several cases depend on that.
 */
#include "fennel/fountain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fennel/text.h"

namespace fennel {
namespace {

using T = ElementType;

// What survives a text round trip; ids are fresh and compared separately.
struct Shape {
  T type;
  std::string text;
  std::optional<std::string> lang;
  bool dual = false;
  // The defaulted equality compares all four members, so vectors of Shape compare directly in
  // EXPECT_EQ, and operator<< makes a failure show which element differs.
  friend bool operator==(const Shape&, const Shape&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Shape& s) {
    os << type_key(s.type) << " \"" << s.text << "\"";
    if (s.lang) os << " lang=" << *s.lang;
    if (s.dual) os << " dual";
    return os;
  }
};
using Shapes = std::vector<Shape>;

Shapes shapes(const ElementList& list) {
  Shapes out;
  for (const auto& e : list) out.push_back({e.type, e.text, e.lang, e.dual});
  return out;
}

ElementList elements(const Shapes& list) {
  ElementList out;
  // The brace list follows Element's member order, and the fifth member, the id, is left empty.
  for (const auto& s : list) out.push_back({s.type, s.text, s.lang, s.dual, std::nullopt});
  return out;
}

Shape sh(T type, std::string text, std::optional<std::string> lang = std::nullopt,
         bool dual = false) {
  return {type, std::move(text), std::move(lang), dual};
}

// Text in scripts without letter case; the trailing comments show how it renders.
const std::string kTamilName = "\u0bae\u0bc0\u0ba9\u0bbe";  // மீனா
const std::string kTamilLine = "\u0ba8\u0bbe\u0ba9\u0bcd \u0bb5\u0bb0\u0bc7\u0ba9\u0bcd";
const std::string kMalayalamName = "\u0d30\u0d35\u0d3f";                     // രവി
const std::string kMalayalamLine = "\u0d1a\u0d3e\u0d2f \u0d24\u0d30\u0d42";  // ചായ തരൂ

// ---- body writer -------------------------------------------------------------

TEST(FountainWriter, WritesTheStrictSubset) {
  // Every element is written with an explicit marker, so nothing relies on the reader's inference.
  // The markers are "." for a heading, "!" for an action and "@" for a cue, and a parenthetical
  // goes inside its parentheses. Dialogue is written plain under its cue. Paragraphs are separated
  // by a blank line, while the lines of one speech stay together.
  const ElementList list = elements({
      sh(T::SceneHeading, "INT. TEA STALL \u2014 CONTINUOUS"),
      sh(T::Action, "Steam rises."),
      sh(T::Character, "RAVI"),
      sh(T::Parenthetical, "not looking up"),
      sh(T::Dialogue, "Two teas."),
  });
  EXPECT_EQ(write_fountain_body(list).text,
            ".INT. TEA STALL \u2014 CONTINUOUS\n"
            "\n"
            "!Steam rises.\n"
            "\n"
            "@RAVI\n"
            "(not looking up)\n"
            "Two teas.\n");
  // An empty list is still written as one newline.
  EXPECT_EQ(write_fountain_body({}).text, "\n");
}

TEST(FountainWriter, ElementLines) {
  struct Case {
    Shape element;
    std::string line;
  };
  // A parenthetical always prints one pair of parentheses. Each line of an action gets its own
  // "!", with CR, LF and CRLF all ending lines. Trailing white space is trimmed but leading space
  // is kept. An empty element writes its bare marker. A heading that starts with "." gets a space
  // after the marker, so it is not read back as an escaped dot. A dual mark on dialogue is
  // ignored.
  const Case cases[] = {
      {sh(T::Parenthetical, "(beat)"), "(beat)"},
      {sh(T::Parenthetical, " ((beat)) "), "(beat)"},
      {sh(T::Parenthetical, ""), "()"},
      // An action's lines stay lines of its paragraph.
      {sh(T::Action, "one\ntwo\r\nthree\rfour"), "!one\n!two\n!three\n!four"},
      {sh(T::Action, "  indented  \t"), "!  indented"},
      {sh(T::Action, ""), "!"},
      {sh(T::SceneHeading, ""), "."},
      {sh(T::SceneHeading, ".38 SPECIAL HQ"), ". .38 SPECIAL HQ"},
      {sh(T::Character, ""), "@"},
      {sh(T::Transition, ""), ">"},
      {sh(T::Lyric, ""), "~"},
      {sh(T::Lyric, "la la"), "~la la"},
      {sh(T::Transition, "CUT TO:"), ">CUT TO:"},
      {sh(T::Character, "RAVI ", std::nullopt, true), "@RAVI ^"},
      // Dialogue outside a speech carries the escape that keeps it dialogue.
      {sh(T::Dialogue, "dual on dialogue", std::nullopt, true), "\\ dual on dialogue"},
      {sh(T::Dialogue, kTamilLine), "\\ " + kTamilLine},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_fountain_body(elements({c.element})).text, c.line + "\n") << c.element;
  }
}

TEST(FountainWriter, SidecarCountsEveryWrittenElement) {
  const ElementList list = elements({
      sh(T::Character, kTamilName, "ta"),
      sh(T::Dialogue, "", "ta"),
      sh(T::Action, "after", "en"),
      sh(T::Action, "no language"),
      sh(T::Dialogue, kMalayalamLine, ""),
  });
  // Keys are element positions. The empty dialogue at 1 still holds a position. Elements with no
  // language, or an empty one, get no entry.
  const std::map<std::size_t, std::string> want = {{0, "ta"}, {1, "ta"}, {2, "en"}};
  EXPECT_EQ(write_fountain_body(list).sidecar.lang, want);
}

// An empty dialogue comes back as one. Text written before it had a line of its own
// carried it as an empty line, which reads as nothing; the languages of the elements
// after it must still not shift onto their neighbours.
TEST(FountainRoundTrip, EmptyDialoguesKeepLanguagesAligned) {
  const Shape cue_ta = sh(T::Character, kTamilName, "ta");
  const Shape cue_ml = sh(T::Character, kMalayalamName, "ml");
  const Shape line_ta = sh(T::Dialogue, kTamilLine, "ta");
  const Shape line_ml = sh(T::Dialogue, kMalayalamLine, "ml");
  const Shape empty_en = sh(T::Dialogue, "", "en");
  const Shape blank_en = sh(T::Dialogue, " \n ", "en");
  const Shape act_en = sh(T::Action, "Rain.", "en");
  const Shape act = sh(T::Action, "Dry.");
  const Shape head_ta = sh(T::SceneHeading, "\u0bb5\u0bc0\u0b9f\u0bc1", "ta");
  const Shape paren_ml = sh(T::Parenthetical, "\u0d1a\u0d3f\u0d30\u0d3f", "ml");
  const std::vector<Shapes> lists = {
      {cue_ta, empty_en, act_en, cue_ml, line_ml},
      {cue_ta, empty_en, line_ta, line_ml, act},
      {cue_ta, line_ta, empty_en, blank_en, empty_en, paren_ml, line_ml},
      {empty_en, act, head_ta, empty_en, empty_en, act_en},
      {empty_en, cue_ml, empty_en, cue_ta, line_ta},
      {act_en, empty_en, line_ta, empty_en},
      {head_ta, empty_en, cue_ml, paren_ml, empty_en, head_ta},
  };
  for (const auto& list : lists) {
    const FountainBody body = write_fountain_body(elements(list));
    std::vector<std::pair<std::string, std::optional<std::string>>> all, kept, got, got_old;
    for (const auto& s : list) {
      // all keeps every element with its text trimmed, because a blank dialogue reads back empty.
      // kept drops the blank ones, which the older text cannot represent.
      all.emplace_back(trim(s.text), s.lang);
      if (!is_blank(s.text)) kept.emplace_back(s.text, s.lang);
    }
    for (const auto& e : read_fountain_body(body.text, &body.sidecar)) {
      got.emplace_back(e.text, e.lang);
    }
    EXPECT_EQ(got, all) << body.text;

    // The same text as it was written before: each empty dialogue an empty line.
    std::string old_text = "\n" + body.text;
    // Each line holding only the escape "\" becomes an empty line. The prepended newline lets a
    // match start at the very first line, and it is removed afterwards.
    for (std::size_t at; (at = old_text.find("\n\\\n")) != std::string::npos;) {
      old_text.erase(at + 1, 1);
    }
    old_text.erase(0, 1);
    for (const auto& e : read_fountain_body(old_text, &body.sidecar)) {
      got_old.emplace_back(e.text, e.lang);
    }
    EXPECT_EQ(got_old, kept) << old_text;
  }
}

// ---- body reader -------------------------------------------------------------

TEST(FountainReader, HandWrittenFountain) {
  struct Case {
    const char* name;
    std::string text;
    Shapes want;
  };
  // Scene headings need a prefix followed by a dot, a slash or a space and more text, so INT and
  // INTERIOR alone are actions. Transitions need capitals. A cue needs a following non-blank line,
  // and a name without letter case needs "@". CONT'D is removed from a cue without changing its
  // case. Centred text keeps its angle brackets as action, and ".." reads as one literal dot.
  const Case cases[] = {
      {"forced markers",
       ".EXT. BOUNDARY WALL\n!ALL CAPS ACTION\n@" + kTamilName + "\n~sing\n>CUT TO:\n",
       {sh(T::SceneHeading, "EXT. BOUNDARY WALL"), sh(T::Action, "ALL CAPS ACTION"),
        sh(T::Character, kTamilName), sh(T::Lyric, "sing"), sh(T::Transition, "CUT TO:")}},
      {"scene heading prefixes",
       "EXT. BOUNDARY WALL\n\nEXTERIOR WALL\n\nINT.HOUSE\n\nint/ext car\n\nI/E. PORCH\n\n"
       "EST. CITY\n\nINT\n\nINTERIOR\n",
       {sh(T::SceneHeading, "EXT. BOUNDARY WALL"), sh(T::Action, "EXTERIOR WALL"),
        sh(T::SceneHeading, "INT.HOUSE"), sh(T::SceneHeading, "int/ext car"),
        sh(T::SceneHeading, "I/E. PORCH"), sh(T::SceneHeading, "EST. CITY"), sh(T::Action, "INT"),
        sh(T::Action, "INTERIOR")}},
      {"transitions need capitals",
       "CUT TO:\n\nCut to:\n\nFADE OUT.\n\nFADE IN:\n\nSMASH CUT TO BLACK\n\nFADE OUTSIDE\n",
       {sh(T::Transition, "CUT TO:"), sh(T::Action, "Cut to:"), sh(T::Transition, "FADE OUT."),
        sh(T::Transition, "FADE IN:"), sh(T::Transition, "SMASH CUT TO BLACK"),
        sh(T::Action, "FADE OUTSIDE")}},
      {"cue needs a following line",
       "RAVI\nHello.\n\nRAVI\n\nMEERA (V.O.)\n(softly)\nHi.\n",
       {sh(T::Character, "RAVI"), sh(T::Dialogue, "Hello."), sh(T::Action, "RAVI"),
        sh(T::Character, "MEERA (V.O.)"), sh(T::Parenthetical, "softly"), sh(T::Dialogue, "Hi.")}},
      {"caseless name is action without a marker",
       kTamilName + "\n" + kTamilLine + "\n",
       {sh(T::Action, kTamilName + "\n" + kTamilLine)}},
      {"multi-line speech stays dialogue",
       "RAVI\nFirst line,\nsecond line,\n(beat)\nthird.\n",
       {sh(T::Character, "RAVI"), sh(T::Dialogue, "First line,"), sh(T::Dialogue, "second line,"),
        sh(T::Parenthetical, "beat"), sh(T::Dialogue, "third.")}},
      {"dual and continued cues",
       "@RAVI ^\nx\n\n@RAVI (CONT'D) ^\ny\n\nRAVI (CONT'D)\nz\n\n@ravi  (Cont'd)\nv\n\n@^\nw\n",
       {sh(T::Character, "RAVI", std::nullopt, true), sh(T::Dialogue, "x"),
        sh(T::Character, "RAVI", std::nullopt, true), sh(T::Dialogue, "y"),
        sh(T::Character, "RAVI"), sh(T::Dialogue, "z"), sh(T::Character, "ravi"),
        sh(T::Dialogue, "v"), sh(T::Character, "", std::nullopt, true), sh(T::Dialogue, "w")}},
      {"angle brackets and escaped dot",
       ">THE END<\n\n..dots\n\n>\n",
       {sh(T::Action, ">THE END<"), sh(T::Action, ".dots"), sh(T::Transition, "")}},
      {"scene numbers are dropped",
       ".INT. A #1#\n\nEXT. B   #12A# \n\n.C #\n\n.D#1#\n\n. #3#\n\n.E #1 #\n",
       {sh(T::SceneHeading, "INT. A"), sh(T::SceneHeading, "EXT. B"), sh(T::SceneHeading, "C #"),
        sh(T::SceneHeading, "D#1#"), sh(T::SceneHeading, ""), sh(T::SceneHeading, "E")}},
      {"parentheticals",
       "()\n\n( beat )\n\n((x))\n",
       {sh(T::Parenthetical, ""), sh(T::Parenthetical, "beat"), sh(T::Parenthetical, "(x)")}},
      {"other Fountain syntax stays text",
       "[[a note]]\n\n/* boneyard */\n\n# Act One\n\n= synopsis\n\n===\n\n*bold*\n",
       {sh(T::Action, "[[a note]]"), sh(T::Action, "/* boneyard */"), sh(T::Action, "# Act One"),
        sh(T::Action, "= synopsis"), sh(T::Action, "==="), sh(T::Action, "*bold*")}},
      {"line endings and white space",
       "  !x  \r\n\r\n\u3000.INT. Y\rz\n",
       {sh(T::Action, "x"), sh(T::SceneHeading, "INT. Y"), sh(T::Action, "z")}},
      {"empty and blank", " \n\t\n", {}},
  };
  // Every element read gets a fresh ten-character id.
  for (const auto& c : cases) {
    const ElementList got = read_fountain_body(c.text);
    EXPECT_EQ(shapes(got), c.want) << c.name;
    for (const auto& e : got) {
      ASSERT_TRUE(e.id) << c.name;
      EXPECT_EQ(e.id->size(), 10u);
    }
  }
}

TEST(FountainReader, SidecarGivesLanguagesByPosition) {
  Sidecar sidecar;
  sidecar.lang = {{2, "ta"}, {7, "ml"}, {0, ""}};
  // Position 2 is the cue. Position 7 is past the end and is ignored, and the empty language at 0
  // sets nothing.
  const ElementList got = read_fountain_body("!a\n\n.B\n\n@C\nd\n", &sidecar);
  EXPECT_EQ(shapes(got), (Shapes{sh(T::Action, "a"), sh(T::SceneHeading, "B"),
                                 sh(T::Character, "C", "ta"), sh(T::Dialogue, "d")}));
}

TEST(FountainReader, AnyBytesGiveAResult) {
  const std::string inputs[] = {"",        std::string(1, '\0'), "\xff\xfe(", "@", "\r\r\r",
                                "(\n)\n(", ".\xe0\x80 #",        "Title:\n"};
  // The inputs include NUL, invalid UTF-8, lone CRs and a bare title key, and each must still give
  // elements that have ids.
  for (const auto& in : inputs) {
    const ElementList body = read_fountain_body(in);
    const FountainFile file = read_fountain_file(in);
    for (const ElementList* list : {&body, &file.elements}) {
      for (const auto& e : *list) {
        EXPECT_TRUE(e.id);
        // Re-encoding the decoded text must give back the same bytes, which holds only for valid
        // UTF-8.
        EXPECT_EQ(encode_utf8(decode_utf8(e.text)), e.text) << "not valid UTF-8";
      }
    }
  }
}

// ---- round trips -------------------------------------------------------------

TEST(FountainRoundTrip, BodyWithSidecar) {
  // The lists cover every type, scripts without case, mixed languages, dual cues, look-alikes such
  // as an action shaped like a heading, and empty elements. Each must survive unchanged.
  const std::vector<Shapes> scripts = {
      // English, with every type
      {sh(T::SceneHeading, "INT. TEA STALL - NIGHT", "en"), sh(T::Action, "Rain.", "en"),
       sh(T::Character, "RAVI", "en"), sh(T::Parenthetical, "quietly", "en"),
       sh(T::Dialogue, "One more.", "en"), sh(T::Dialogue, "Please.", "en"),
       sh(T::Transition, "CUT TO:"), sh(T::Lyric, "la la la"), sh(T::Action, "INT. NOT A HEADING"),
       sh(T::SceneHeading, "..."), sh(T::Action, "")},
      // Tamil
      {sh(T::SceneHeading, "\u0b89\u0bb3\u0bcd. \u0bb5\u0bc0\u0b9f\u0bc1", "ta"),
       sh(T::Character, kTamilName, "ta"), sh(T::Dialogue, kTamilLine, "ta"),
       sh(T::Transition, "\u0bb5\u0bc6\u0b9f\u0bcd\u0b9f\u0bc1", "ta")},
      // Malayalam with English mixed in
      {sh(T::Character, kMalayalamName, "ml"), sh(T::Parenthetical, "\u0d1a\u0d3f\u0d30\u0d3f"),
       sh(T::Dialogue, kMalayalamLine, "ml"), sh(T::Character, "MEERA", "en"),
       sh(T::Dialogue, "Okay.", "en")},
      // dual dialogue, both sides and a third marked cue
      {sh(T::Character, "RAVI"), sh(T::Dialogue, "Left."), sh(T::Character, kTamilName, "ta", true),
       sh(T::Dialogue, kTamilLine, "ta"), sh(T::Character, "MEERA", std::nullopt, true),
       sh(T::Dialogue, "Alone.")},
      // every type empty except dialogue
      {sh(T::SceneHeading, ""), sh(T::Action, ""), sh(T::Character, ""), sh(T::Parenthetical, ""),
       sh(T::Transition, ""), sh(T::Lyric, "")},
      {},
  };
  for (const auto& script : scripts) {
    const FountainBody body = write_fountain_body(elements(script));
    EXPECT_EQ(shapes(read_fountain_body(body.text, &body.sidecar)), script) << body.text;
  }
}

TEST(FountainRoundTrip, TextIsNormalisedOnTheWay) {
  const FountainBody body = write_fountain_body(elements({
      sh(T::Action, "  two\nlines  "),
      sh(T::Character, "RAVI (CONT'D)", std::nullopt, true),
      sh(T::Dialogue, "x"),
      sh(T::SceneHeading, "INT. A #4#"),
      sh(T::Parenthetical, "(beat)"),
  }));
  // The action is trimmed, but its inner line break stays. The escaped CONT'D and scene number
  // come back as text, and only the parenthetical's parentheses are removed.
  EXPECT_EQ(shapes(read_fountain_body(body.text, &body.sidecar)),
            (Shapes{sh(T::Action, "two\nlines"),
                    sh(T::Character, "RAVI (CONT'D)", std::nullopt, true), sh(T::Dialogue, "x"),
                    sh(T::SceneHeading, "INT. A #4#"), sh(T::Parenthetical, "beat")}));
}

// Dialogue that looks like a marker, and ends that look like marks, are escaped so that
// they read back as written; what the writer wrote before escaping existed reads as it did.
TEST(FountainRoundTrip, LookAlikesAreEscaped) {
  struct Case {
    Shapes list;
    std::string text;
  };
  const Shape cue = sh(T::Character, "RAVI");
  const Case cases[] = {
      {{cue, sh(T::Dialogue, ".45 calibre")}, "@RAVI\n\\.45 calibre\n"},
      {{cue, sh(T::Dialogue, "!Stop!")}, "@RAVI\n\\!Stop!\n"},
      {{cue, sh(T::Dialogue, "@home")}, "@RAVI\n\\@home\n"},
      {{cue, sh(T::Dialogue, "~la")}, "@RAVI\n\\~la\n"},
      {{cue, sh(T::Dialogue, "> faster")}, "@RAVI\n\\> faster\n"},
      {{cue, sh(T::Dialogue, "(beat) fine (laughs)")}, "@RAVI\n\\(beat) fine (laughs)\n"},
      {{cue, sh(T::Dialogue, "..")}, "@RAVI\n\\..\n"},
      {{cue, sh(T::Dialogue, "\\!")}, "@RAVI\n\\\\!\n"},
      {{cue, sh(T::Dialogue, "\\")}, "@RAVI\n\\\\\n"},
      {{cue, sh(T::Dialogue, "")}, "@RAVI\n\\\n"},
      {{cue, sh(T::Dialogue, "...there's no money.")}, "@RAVI\n...there's no money.\n"},
      {{cue, sh(T::Dialogue, "\\*not bold*")}, "@RAVI\n\\*not bold*\n"},
      {{cue, sh(T::Dialogue, "(beat) fine")}, "@RAVI\n(beat) fine\n"},
      {{sh(T::Action, "a"), sh(T::Dialogue, "alone")}, "!a\n\n\\ alone\n"},
      {{sh(T::Dialogue, "FIRST"), sh(T::Dialogue, "then")}, "\\ FIRST\nthen\n"},
      {{sh(T::Character, "RAVI^", std::nullopt, true)}, "@RAVI^\\ ^\n"},
      {{sh(T::Character, "RAVI (cont'd)")}, "@RAVI (cont'd)\\\n"},
      {{sh(T::Character, "^\\")}, "@^\\\\\n"},
      {{sh(T::SceneHeading, "INT. A #4#")}, ".INT. A #4#\\\n"},
      {{sh(T::SceneHeading, "ROOM #1A# \\")}, ".ROOM #1A# \\\\\n"},
      {{sh(T::Transition, "THE END<")}, ">THE END<\\\n"},
      {{sh(T::Transition, "<")}, "><\\\n"},
  };
  for (const auto& c : cases) {
    const FountainBody body = write_fountain_body(elements(c.list));
    EXPECT_EQ(body.text, c.text);
    EXPECT_EQ(shapes(read_fountain_body(body.text, &body.sidecar)), c.list) << body.text;
  }

  // The file writer adds continued cues and scene numbers after escaping, so both
  // still read as marks.
  const ElementList list =
      elements({sh(T::SceneHeading, "INT. A #4#"), sh(T::Character, "X^"), sh(T::Dialogue, "a"),
                sh(T::Action, "b"), sh(T::Character, "X^"), sh(T::Dialogue, "c")});
  // Scene numbers and CONT'D are appended after the trailing escape, so they stay real marks and
  // the caret stays text. The second "X^" cue follows an action in the same scene and gets CONT'D.
  const std::string file = write_fountain_file(list, "", std::nullopt, true);
  EXPECT_EQ(file, ".INT. A #4#\\ #1#\n\n@X^\\\na\n\n!b\n\n@X^\\ (CONT'D)\nc\n");
  // Reading the file removes the added marks, and the list comes back as written.
  EXPECT_EQ(shapes(read_fountain_file(file).elements), shapes(list));
}

TEST(FountainReader, EllipsisKeepsItsDots) {
  // "...." has no cue before it, so it is an action. "..x" is an escaped dot and reads as ".x".
  EXPECT_EQ(shapes(read_fountain_body("@RAVI\n...there's no money.\n\n....\n\n..x\n")),
            (Shapes{sh(T::Character, "RAVI"), sh(T::Dialogue, "...there's no money."),
                    sh(T::Action, "...."), sh(T::Action, ".x")}));
  // Reading and writing again never loses a dot.
  const std::string text = "@RAVI\n...there's no money.\n";
  EXPECT_EQ(write_fountain_body(read_fountain_body(text)).text, text);
}

// The round-trip property on a generated corpus: for any list whose texts are single
// lines without outer white space, the body reader gives back the types, texts,
// languages and cue dual marks the body writer was given. A parenthetical's own outer
// parentheses are the one normalisation (every output prints one pair).
TEST(FountainRoundTrip, GeneratedCorpus) {
  // The words include every marker, mark, escape and parenthesis piece, plus characters in several
  // scripts and one outside the Basic Multilingual Plane.
  const std::vector<std::string> words = {"tea",
                                          "RAVI",
                                          "rain",
                                          "INT.",
                                          "CUT",
                                          "TO:",
                                          "#1#",
                                          "(beat)",
                                          "^",
                                          "...",
                                          "..",
                                          ".",
                                          "!",
                                          "@",
                                          "~",
                                          ">",
                                          "<",
                                          "(",
                                          ")",
                                          "\\",
                                          "(CONT'D)",
                                          "#",
                                          kTamilName,
                                          kTamilLine,
                                          kMalayalamName,
                                          kMalayalamLine,
                                          "stra\u00dfe",
                                          "\U0001F600"};
  const std::vector<std::optional<std::string>> langs = {std::nullopt, "en", "ta", "ml", "fr"};
  // The fixed seed makes each round reproducible from the round number printed on failure.
  std::mt19937 rng(7);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  for (int round = 0; round < 2000; ++round) {
    Shapes script;
    const std::size_t count = pick(12);
    for (std::size_t i = 0; i < count; ++i) {
      // pick(7) indexes all of kElementTypes. About one element in three is marked dual, whatever
      // its type.
      Shape s{kElementTypes[pick(7)], "", langs[pick(langs.size())], pick(3) == 0};
      const std::size_t n = pick(4);
      for (std::size_t w = 0; w < n; ++w) {
        // Words run together at times, so marks meet letters as well as spaces.
        if (w > 0 && pick(3) != 0) s.text += ' ';
        s.text += words[pick(words.size())];
      }
      script.push_back(std::move(s));
    }
    Shapes want = script;
    // The expectation drops dual marks except on cues, and strips every outer parenthesis from a
    // parenthetical before trimming it.
    for (Shape& s : want) {
      if (s.type != T::Character) s.dual = false;
      if (s.type == T::Parenthetical) {
        std::string_view text = s.text;
        while (!text.empty() && text.front() == '(') text.remove_prefix(1);
        while (!text.empty() && text.back() == ')') text.remove_suffix(1);
        s.text = std::string(trim(text));
      }
    }
    const FountainBody body = write_fountain_body(elements(script));
    ASSERT_EQ(shapes(read_fountain_body(body.text, &body.sidecar)), want)
        << "round " << round << "\n"
        << body.text;
  }
}

// ---- title page and file -----------------------------------------------------

TEST(FountainTitlePage, BlockWritesNonBlankValuesInOrder) {
  TitlePage page;
  page.notes = "first\n\nsecond\r\nthird";
  page.author = "  Jo  ";
  page.credit = " ";
  page.draft_date = "2026-08-09";
  page.contact = "a@b.c\n  +91 000";
  // Values are trimmed, blank ones are skipped, and fields come out in the writer's order, not the
  // order they were set. A multi-line value leaves the key line empty and indents each line by
  // four spaces, keeping any inner indentation. Its empty lines are dropped. The block has no
  // trailing newline.
  EXPECT_EQ(write_title_page_block("  The Tea Stall ", page),
            "Title: The Tea Stall\n"
            "Author: Jo\n"
            "Draft date: 2026-08-09\n"
            "Contact:\n"
            "    a@b.c\n"
            "      +91 000\n"
            "Notes:\n"
            "    first\n"
            "    second\n"
            "    third");
  // With an empty title and no fields the block is empty.
  EXPECT_EQ(write_title_page_block("", std::nullopt), "");
  EXPECT_EQ(write_title_page_block(" ", TitlePage{}), "");
}

TEST(FountainFile, WriterAppliesOutputRulesAndDropsLanguages) {
  const ElementList list = elements({
      sh(T::SceneHeading, "INT. A", "en"),
      sh(T::Character, "RAVI"),
      sh(T::Dialogue, "x", "ta"),
      sh(T::SceneHeading, "EXT. B"),
      sh(T::Character, "RAVI"),
      sh(T::Dialogue, "y"),
      sh(T::Character, "ravi"),
      sh(T::Dialogue, "z"),
  });
  // The title block is followed by a blank line. With numbering on, headings get #1# and #2#. A
  // repeated speaker gets CONT'D, matched without regard to case, but only within one scene.
  // Languages are not written.
  EXPECT_EQ(write_fountain_file(list, "untitled", std::nullopt, true),
            "Title: untitled\n\n"
            ".INT. A #1#\n\n@RAVI\nx\n\n.EXT. B #2#\n\n@RAVI\ny\n\n@ravi (CONT'D)\nz\n");
  // With numbering off and an empty title, the file starts directly at the first heading.
  EXPECT_EQ(write_fountain_file(list, "", std::nullopt, false).substr(0, 8), ".INT. A\n");

  TitlePage page;
  page.author = "Jo";
  page.source = "Novel\nby X";
  const FountainFile back = read_fountain_file(write_fountain_file(list, "Chai", page, true));
  EXPECT_EQ(back.title, "Chai");
  ASSERT_TRUE(back.title_page);
  EXPECT_EQ(back.title_page->author, "Jo");
  EXPECT_EQ(back.title_page->source, "Novel\nby X");
  EXPECT_FALSE(back.title_page->notes);
  Shapes want = shapes(list);
  for (auto& s : want) s.lang.reset();
  EXPECT_EQ(shapes(back.elements), want);
}

TEST(FountainFile, ReaderTitlePages) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> title;
    std::optional<TitlePage> page;
    Shapes body;
  };
  // Sets one member through a pointer to it and leaves all the others absent.
  const auto page_with = [](auto member, std::string value) {
    TitlePage p;
    p.*member = std::move(value);
    return std::optional<TitlePage>(p);
  };
  // A title page exists only when its first line is a known key; keys match in any case and may
  // have spaces before the colon. Aliases map to fields. A Revision key and its continuation lines
  // are dropped. A title with no value and no continuation gives no title. A blank value sets
  // nothing. An indented line continues the previous value even when it looks like a key. A key
  // must start with a letter.
  const Case cases[] = {
      {"draft date first",
       "Draft date: 2026-08-09\n\n!x\n",
       std::nullopt,
       page_with(&TitlePage::draft_date, "2026-08-09"),
       {sh(T::Action, "x")}},
      {"unknown first key means no title page",
       "Format: feature\nTitle: X\n",
       std::nullopt,
       std::nullopt,
       {sh(T::Action, "Format: feature\nTitle: X")}},
      {"multi-line title",
       "Title:\n    LINE ONE\n    LINE TWO\n\n.INT. A\n",
       "LINE ONE\nLINE TWO",
       std::nullopt,
       {sh(T::SceneHeading, "INT. A")}},
      {"revision dropped, next key resumes",
       "Title: T\nRevision: 3\n    blue pages\nAUTHOR : Jo\n",
       "T",
       page_with(&TitlePage::author, "Jo"),
       {}},
      {"an unknown key starts a field of its own",
       "Title: T\nNotes: a\nFormat: feature\n",
       "T",
       page_with(&TitlePage::notes, "a"),
       {}},
      {"aliases",
       "authors: A\nDate: D\n",
       std::nullopt,
       [] {
         TitlePage p;
         p.author = "A";
         p.draft_date = "D";
         return std::optional<TitlePage>(p);
       }(),
       {}},
      {"only a title page",
       "Title: Only\r\nCredit: Written by",
       "Only",
       page_with(&TitlePage::credit, "Written by"),
       {}},
      {"empty title value gives none",
       "Title:\nAuthor: Jo\n\nRAVI\nhi\n",
       std::nullopt,
       page_with(&TitlePage::author, "Jo"),
       {sh(T::Character, "RAVI"), sh(T::Dialogue, "hi")}},
      {"blank value is not a title page field", "Title: T\nNotes:   \n", "T", std::nullopt, {}},
      {"indented key is a continuation",
       "Title: T\n  Author: Jo\n",
       "T\nAuthor: Jo",
       std::nullopt,
       {}},
      // The block is recognised, but its indented first line continues no key.
      {"indented first line",
       "  Title: T\n\n!x\n",
       std::nullopt,
       std::nullopt,
       {sh(T::Action, "x")}},
      {"key must start with a letter",
       "1Title: T\n",
       std::nullopt,
       std::nullopt,
       {sh(T::Action, "1Title: T")}},
  };
  for (const auto& c : cases) {
    const FountainFile f = read_fountain_file(c.text);
    EXPECT_EQ(f.title, c.title) << c.name;
    ASSERT_EQ(f.title_page.has_value(), c.page.has_value()) << c.name;
    if (c.page) {
      // Every title-page field is compared, so an unexpected extra field also fails.
      for (const auto& field : kTitlePageFields) {
        EXPECT_EQ((*f.title_page).*field.member, (*c.page).*field.member)
            << c.name << " " << field.label;
      }
    }
    EXPECT_EQ(shapes(f.elements), c.body) << c.name;
  }
}

// The shape of a file another screenwriting app exports: a title page with indented
// values and an unknown key, CRLF line ends, inferred types, dual dialogue, centred
// text, notes and sections.
TEST(FountainFile, ReadsAFileFromAnotherApp) {
  const std::string text =
      "Title:\r\n"
      "    CHAI AT DAWN\r\n"
      "Credit: Written by\r\n"
      "Author: A. Writer\r\n"
      "Format: feature\r\n"
      "Contact:\r\n"
      "    12 Beach Road\r\n"
      "    Chennai\r\n"
      "\r\n"
      "FADE IN:\r\n"
      "\r\n"
      "# ACT ONE\r\n"
      "\r\n"
      "EXT. MARINA BEACH - DAWN\r\n"
      "\r\n"
      "Waves. A tea vendor, RAVI (60s), sets out glasses. [[check the age]]\r\n"
      "\r\n"
      "RAVI\r\n"
      "(to himself)\r\n"
      "Another day,\r\n"
      "another sunrise.\r\n"
      "\r\n"
      "MEERA (O.S.)\r\n"
      "Two teas!\r\n"
      "\r\n"
      "KANNAN ^\r\n"
      "Make it three.\r\n"
      "\r\n"
      "RAVI (CONT'D)\r\n"
      "Coming.\r\n"
      "\r\n"
      "SMASH CUT TO:\r\n"
      "\r\n"
      "int. tea stall - continuous\r\n"
      "\r\n"
      "> THE END <\r\n";
  // "Format" is an unknown key and is kept in more. The section line, the inline note and centred
  // text stay actions. Each dialogue line is its own element, and a cue's CONT'D is removed.
  const FountainFile f = read_fountain_file(text);
  EXPECT_EQ(f.title, "CHAI AT DAWN");
  ASSERT_TRUE(f.title_page);
  EXPECT_EQ(f.title_page->credit, "Written by");
  EXPECT_EQ(f.title_page->author, "A. Writer");
  ASSERT_EQ(f.title_page->more.size(), 1U);
  EXPECT_EQ(f.title_page->more[0].key, "Format");
  EXPECT_EQ(f.title_page->more[0].value, "feature");
  EXPECT_EQ(f.title_page->contact, "12 Beach Road\nChennai");
  EXPECT_EQ(
      shapes(f.elements),
      (Shapes{
          sh(T::Transition, "FADE IN:"),
          sh(T::Action, "# ACT ONE"),
          sh(T::SceneHeading, "EXT. MARINA BEACH - DAWN"),
          sh(T::Action, "Waves. A tea vendor, RAVI (60s), sets out glasses. [[check the age]]"),
          sh(T::Character, "RAVI"),
          sh(T::Parenthetical, "to himself"),
          sh(T::Dialogue, "Another day,"),
          sh(T::Dialogue, "another sunrise."),
          sh(T::Character, "MEERA (O.S.)"),
          sh(T::Dialogue, "Two teas!"),
          sh(T::Character, "KANNAN", std::nullopt, true),
          sh(T::Dialogue, "Make it three."),
          sh(T::Character, "RAVI"),
          sh(T::Dialogue, "Coming."),
          sh(T::Transition, "SMASH CUT TO:"),
          sh(T::SceneHeading, "int. tea stall - continuous"),
          sh(T::Action, "> THE END <"),
      }));
  // Element 10 is the cue marked with "^", and it is paired as the right side.
  EXPECT_EQ(dual_pairing(f.elements)[10], DualSide::Right);
}

TEST(FountainFile, RoundTripsTitlePagesWithMultiLineValues) {
  TitlePage page;
  page.credit = "Written by";
  page.author = "A. Writer\nB. Writer";
  page.source = "Based on \"Chai\"\nby someone";
  page.draft_date = "Draft 2";
  page.contact = "Chennai\n+91 44 0000";
  page.copyright = "(c) 2026";
  page.notes = "Line one\n\nLine three";  // the empty line is dropped, not spilled
  const ElementList list = elements({sh(T::Action, "Body.")});
  // A multi-line title written in a caseless script comes back intact, and every field but notes
  // is unchanged.
  const FountainFile back =
      read_fountain_file(write_fountain_file(list, "\u0b9f\u0bc0\nTwo", page, false));
  EXPECT_EQ(back.title, "\u0b9f\u0bc0\nTwo");
  ASSERT_TRUE(back.title_page);
  TitlePage want = page;
  want.notes = "Line one\nLine three";
  for (const auto& field : kTitlePageFields) {
    EXPECT_EQ((*back.title_page).*field.member, want.*field.member) << field.label;
  }
  EXPECT_EQ(shapes(back.elements), (Shapes{sh(T::Action, "Body.")}));
}

}  // namespace
}  // namespace fennel
