/*
 * Unit tests that pin down how fennel reads and writes JSON. They cover normalize_json's compact
 * output compared with JavaScript, string escaping with UTF-8 repair, the tolerant readers for
 * stored elements, title pages, sidecars, script documents and versions, and the exact field order
 * of each writer. Most tests are tables: each case pairs an input with the result it must give and
 * prints the input when the check fails. Round-trip checks write a value, read it back and require
 * the second write to match the first byte for byte.
 */
#include "fennel/json_shapes.h"

#include <gtest/gtest.h>

#include <string>

namespace fennel {
namespace {

// Expected texts were produced by JSON.stringify(JSON.parse(input)) under Node.
TEST(JsonShapes, CompactOutputMatchesJavaScript) {
  // Each case pairs raw JSON with the exact compact text normalize_json must return.
  struct Case {
    std::string input;
    std::string expected;
  };
  // In the number case, whole doubles lose their fraction and exponents of 1e21 or more gain a
  // plus sign. 9007199254740993 comes back as 9007199254740992, the nearest double. In the key
  // case, 4294967294 sorts with the integer keys, while 4294967295 and the zero-led 01 stay in
  // insertion order, so the edge of integer-like keys is tested exactly.
  const Case cases[] = {
      {R"({"a":"\u0001\u001f\b\f\n\r\t\"\\\/","b":"\u00e9\u0bb5 \ud83c\udfac\u2028\u007f"})",
       "{\"a\":\"\\u0001\\u001f\\b\\f\\n\\r\\t\\\"\\\\/\",\"b\":\"é\u0bb5 🎬\u2028\x7f\"}"},
      {"[1.0,-0,1e21,1e-7,123456789012345678901,0.000001,1.5e300,100,2.50,-1.25e-10,"
       "9007199254740993,0.1]",
       "[1,0,1e+21,1e-7,123456789012345680000,0.000001,1.5e+300,100,2.5,-1.25e-10,"
       "9007199254740992,0.1]"},
      // Integer-like keys come first in numeric order; the rest keep their order.
      {R"({"b":1,"2":2,"a":3,"1":4,"01":5,"4294967295":6,"4294967294":7})",
       R"({"1":4,"2":2,"4294967294":7,"b":1,"a":3,"01":5,"4294967295":6})"},
      // A repeated key keeps its first place and its last value.
      {R"({"a":1,"b":2,"a":{"c":[true,false,null]}})", R"({"a":{"c":[true,false,null]},"b":2})"},
  };
  // Printing c.input names the failing case, since the check itself shows only the compared texts.
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_json(c.input), c.expected) << c.input;
  }
}

// Text handed to the writers straight from files may be ill-formed UTF-8: each bad byte
// becomes one U+FFFD and everything well-formed around it is kept.
TEST(JsonShapes, StringsWrittenDirectlyEscapeAndRepair) {
  // The three-byte encoding expected once per rejected byte: two for the overlong pair, three for
  // the encoded surrogate and two for the truncated sequence.
  const std::string kReplacement = "\xEF\xBF\xBD";
  // Each case pairs raw text, which may be ill-formed, with the quoted JSON string that must be
  // appended for it.
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c\n\x01\x1f\x7f", "\"a\\\"b\\\\c\\n\\u0001\\u001f\x7f\""},
      {"\u0bb5\u0d15 \U0001F3AC", "\"\u0bb5\u0d15 \U0001F3AC\""},
      {"x\x80y", "\"x" + kReplacement + "y\""},                 // stray continuation
      {"\xC0\xAF", "\"" + kReplacement + kReplacement + "\""},  // overlong
      {"\xED\xA0\x80!", "\"" + kReplacement + kReplacement + kReplacement + "!\""},  // surrogate
      {"ok\xE0\xA0", "\"ok" + kReplacement + kReplacement + "\""},                   // cut short
  };
  for (const auto& c : cases) {
    // The buffer starts non-empty so the test also checks that append_json_string appends after
    // existing content instead of replacing it.
    std::string out = "[";
    append_json_string(out, c.text);
    EXPECT_EQ(out, "[" + c.expected) << c.text;
  }
}

// Every reader answers bad input with nothing instead of failing loudly: a missing value, a raw
// 0xff byte inside a string, empty text, and 200000 unclosed brackets, which must be rejected, not
// read.
TEST(JsonShapes, InvalidOrHostileJsonReadsAsNothing) {
  EXPECT_EQ(normalize_json(R"({"a":})"), std::nullopt);
  EXPECT_EQ(normalize_json("\"\xff\""), std::nullopt);
  EXPECT_EQ(normalize_json(""), std::nullopt);
  EXPECT_EQ(normalize_json(std::string(200000, '[')), std::nullopt);
  // read_stored_elements has no optional result, so invalid input shows up as an empty list, the
  // same as an empty array.
  EXPECT_TRUE(read_stored_elements(std::string(200000, '[')).empty());
}

TEST(JsonShapes, ReadStoredElement) {
  struct Case {
    std::string json;
    // nullopt means the reader must reject the whole JSON text.
    std::optional<Element> expected;
  };
  // Cases show that an unknown type name or a non-string type reads as Action, while a missing or
  // non-string text rejects the element. dual survives only on a character and only as JSON true.
  // An empty or non-string lang and an empty id read as absent.
  const Case cases[] = {
      {R"({"type":"shot","text":"x","lang":"ta"})", Element{ElementType::Action, "x", "ta"}},
      {R"({"type":"dialogue","text":5})", std::nullopt},
      {R"({"type":"dialogue"})", std::nullopt},
      {R"("text")", std::nullopt},
      {R"({"type":"dialogue","text":"a","dual":true})", Element{ElementType::Dialogue, "a"}},
      {R"({"type":"character","text":"A","dual":true})",
       Element{ElementType::Character, "A", std::nullopt, true}},
      {R"({"type":"character","text":"A","dual":"true"})", Element{ElementType::Character, "A"}},
      {R"({"type":"action","text":"a","lang":""})", Element{ElementType::Action, "a"}},
      {R"({"type":"action","text":"a","lang":"fr","id":"abc"})",
       Element{ElementType::Action, "a", "fr", false, "abc"}},
      {R"({"type":7,"text":"a","lang":5,"id":""})", Element{ElementType::Action, "a"}},
  };
  for (const auto& c : cases) {
    const auto read = read_stored_element(c.json);
    // ASSERT stops the test before c.expected is dereferenced when only one side has a value;
    // continue then skips the rejected cases.
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.json;
    if (!read) continue;
    EXPECT_EQ(read->type, c.expected->type) << c.json;
    EXPECT_EQ(read->text, c.expected->text) << c.json;
    EXPECT_EQ(read->lang, c.expected->lang) << c.json;
    EXPECT_EQ(read->dual, c.expected->dual) << c.json;
    EXPECT_EQ(read->id, c.expected->id) << c.json;
  }
}

// A list item whose text is not a string is dropped and the rest are kept. The first "aaa" keeps
// its id, while the repeat and the empty id each receive a freshly generated id.
TEST(JsonShapes, StoredListDropsBadItemsAndMakesIdsUnique) {
  const ElementList list = read_stored_elements(
      R"([{"id":"aaa","type":"action","text":"one"},{"type":"action","text":2},)"
      R"({"id":"aaa","type":"action","text":"two"},{"id":"","type":"action","text":"three"}])");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].text, "one");
  EXPECT_EQ(list[0].id, "aaa");
  EXPECT_EQ(list[1].text, "two");
  ASSERT_TRUE(list[1].id && list[2].id);
  EXPECT_NE(*list[1].id, "aaa");
  // Generated ids are ten characters long.
  EXPECT_EQ(list[1].id->size(), 10u);
  EXPECT_NE(*list[2].id, *list[1].id);
  // A top-level object reads as an empty list, even when it holds an array.
  EXPECT_TRUE(read_stored_elements(R"({"script":[]})").empty());
}

// The stored form always writes id first, even when empty, and writes lang and dual only when set.
// The history form leaves id out.
TEST(JsonShapes, StoredFormKeepsFieldOrder) {
  EXPECT_EQ(stored_element_json(Element{ElementType::Dialogue, "வணக்கம்", "ta", true, "k1"}),
            R"({"id":"k1","type":"dialogue","text":"வணக்கம்","lang":"ta","dual":true})");
  EXPECT_EQ(stored_element_json(Element{ElementType::SceneHeading, "INT. \"A\"\tB"}),
            R"({"id":"","type":"scene_heading","text":"INT. \"A\"\tB"})");
  EXPECT_EQ(history_element_json(Element{ElementType::Character, "A", "ml", true, "x"}),
            R"({"type":"character","text":"A","lang":"ml","dual":true})");
  // Writers never fail: malformed text is written with replacement characters.
  EXPECT_EQ(stored_element_json(Element{ElementType::Action, "a\xff"}),
            "{\"id\":\"\",\"type\":\"action\",\"text\":\"a\xEF\xBF\xBD\"}");
}

// The reader trims surrounding spaces, drops blank and non-string fields and keeps inner newlines.
// The writer emits fields in a fixed order, not the input's order.
TEST(JsonShapes, TitlePage) {
  const auto page = read_title_page_json(
      R"({"notes":"n","author":"  Jo  ","credit":" ","source":7,"draftDate":"May\n2024"})");
  ASSERT_TRUE(page);
  EXPECT_EQ(title_page_json(*page), R"({"author":"Jo","draftDate":"May\n2024","notes":"n"})");
  // A page with no non-blank field reads as nullopt, as does any non-object.
  EXPECT_EQ(read_title_page_json(R"({"notes":"   "})"), std::nullopt);
  EXPECT_EQ(read_title_page_json(R"(["author"])"), std::nullopt);
}

TEST(JsonShapes, Sidecar) {
  Sidecar sidecar;
  // lang maps element positions to language codes; as a std::map it is written in ascending
  // numeric order, 0, 2, 10, not text order.
  sidecar.lang = {{10, "ml"}, {2, "ta"}, {0, "en"}};
  EXPECT_EQ(sidecar_json(sidecar), R"({"version":1,"lang":{"0":"en","2":"ta","10":"ml"}})");
  EXPECT_EQ(read_sidecar_json(sidecar_json(sidecar)).lang, sidecar.lang);

  // Only plain non-negative decimal keys with non-empty string values survive, so "01", "-1" and
  // "x" are dropped along with the empty and numeric values. An unexpected version number does not
  // stop the read.
  const Sidecar odd = read_sidecar_json(
      R"({"version":9,"lang":{"01":"ta","-1":"ta","x":"ta","3":"","4":5,"5":"kn"}})");
  EXPECT_EQ(odd.lang, (std::map<std::size_t, std::string>{{5, "kn"}}));
  // JSON null reads as an empty sidecar, not as an error.
  EXPECT_TRUE(read_sidecar_json("null").lang.empty());
}

// The document writer always writes lang on each element, null when absent, writes id only when
// set and dual only when true. extra holds raw JSON text that is written back in compact form, so
// 1.0 becomes 1. History entries use the form without ids.
TEST(JsonShapes, ScriptDocumentRoundTrip) {
  ScriptDocument document;
  document.script.title = "Night Bus";
  document.script.title_page = TitlePage{.author = "Jo", .contact = "a\nb"};
  document.script.elements = {
      Element{ElementType::SceneHeading, "INT. BUS", std::nullopt, false, "id1"},
      Element{ElementType::Character, "MEENA", "ta", true}};
  document.script.pad = ElementList{Element{ElementType::Action, "note"}};
  document.script.extra = {{"tags", R"(["a",1.0])"}, {"2", "{}"}};
  document.history = {HistoryEntry{
      "2024-01-01T00:00:00.000Z", "Old", {Element{ElementType::Dialogue, "hi", "ml"}}}};

  const std::string json = script_document_json(document);
  EXPECT_EQ(json,
            R"({"title":"Night Bus","titlePage":{"author":"Jo","contact":"a\nb"},)"
            R"("elements":[{"type":"scene_heading","text":"INT. BUS","lang":null,"id":"id1"},)"
            R"({"type":"character","text":"MEENA","lang":"ta","dual":true}],)"
            R"("pad":[{"type":"action","text":"note","lang":null}],)"
            R"("extra":{"2":{},"tags":["a",1]},)"
            R"("history":[{"at":"2024-01-01T00:00:00.000Z","title":"Old",)"
            R"("script":[{"type":"dialogue","text":"hi","lang":"ml"}]}]})");

  const ScriptDocument back = read_script_document_json(json);
  EXPECT_EQ(script_document_json(back), json);
  // read_script_document_json invents no id for an element that had none, unlike
  // read_stored_elements.
  EXPECT_FALSE(back.script.elements[1].id.has_value());

  // Parts that are absent are left out on write. A non-object top level reads as an empty document
  // whose title and elements are still written.
  const ScriptDocument minimal = read_script_document_json(R"({"title":"","elements":[]})");
  EXPECT_EQ(script_document_json(minimal), R"({"title":"","elements":[]})");
  EXPECT_EQ(script_document_json(read_script_document_json("[]")), R"({"title":"","elements":[]})");
}

TEST(JsonShapes, RevisionsLocksAndMarksTravelInEveryForm) {
  Script script;
  script.title = "T";
  // The trailing positional fields after id are the scene number, the revision set and
  // deleted_before, matching the number, revision and deletedBefore fields in the expected text.
  script.elements = {Element{ElementType::SceneHeading, "INT. A", {}, false, "h1", "1"},
                     Element{ElementType::Action, "new", {}, false, "a1", {}, 2},
                     Element{ElementType::Action, "after", {}, false, "a2", {}, {}, 1}};
  script.revisions =
      Revisions{{{1, "Blue", "#8eb8e5", "2026-12-16"}, {2, "Pink", "#f4a7c3", ""}}, 2, 1};
  script.scene_numbers_locked = true;
  // A locked page's line of 0 is left out of the output, while 3 is written.
  script.locked_pages = std::vector<LockedPage>{{"1", 0, "h1", 0}, {"1A", 2, "a2", 3}};

  const std::string json = script_document_json(script);
  EXPECT_EQ(json,
            R"({"title":"T","elements":[)"
            R"({"type":"scene_heading","text":"INT. A","lang":null,"id":"h1","number":"1"},)"
            R"({"type":"action","text":"new","lang":null,"id":"a1","revision":2},)"
            R"({"type":"action","text":"after","lang":null,"id":"a2","deletedBefore":1}],)"
            R"("revisions":{"sets":[{"id":1,"name":"Blue","color":"#8eb8e5","date":"2026-12-16"},)"
            R"({"id":2,"name":"Pink","color":"#f4a7c3","date":""}],"current":2,"deletedAtEnd":1},)"
            R"("sceneNumbersLocked":true,"lockedPages":[{"number":"1","at":0,"id":"h1"},)"
            R"({"number":"1A","at":2,"id":"a2","line":3}]})");
  EXPECT_EQ(script_document_json(read_script_document_json(json)), json);

  // Marks on unknown sets, bad ids and a current set that is not listed are dropped.
  const Script odd = read_script_document_json(
                         R"({"title":"","elements":[{"type":"action","text":"x","revision":0,)"
                         R"("deletedBefore":"1"}],"revisions":{"sets":[{"id":1.5},{"id":3,)"
                         R"("name":"Blue"},{"id":3}],"current":4},"sceneNumbersLocked":1})")
                         .script;
  EXPECT_FALSE(odd.elements[0].revision || odd.elements[0].deleted_before);
  ASSERT_TRUE(odd.revisions);
  EXPECT_EQ(odd.revisions->sets.size(), 1u);
  EXPECT_FALSE(odd.revisions->current);
  EXPECT_FALSE(odd.scene_numbers_locked);

  // The sidecar of a body carries the marks by position.
  Sidecar sidecar;
  // In the sidecar, revision and deleted_before map element positions to set ids.
  sidecar.revision = {{1, 2}};
  sidecar.deleted_before = {{2, 1}};
  sidecar.revisions = script.revisions;
  const Sidecar back = read_sidecar_json(sidecar_json(sidecar));
  EXPECT_EQ(back.revision, sidecar.revision);
  EXPECT_EQ(back.deleted_before, sidecar.deleted_before);
  EXPECT_EQ(sidecar_json(back), sidecar_json(sidecar));
}

TEST(JsonShapes, MarksTravelInTheBodySidecarAndNotWithoutIt) {
  ElementList elements = {Element{ElementType::SceneHeading, "INT. A", {}, false, {}, "1"},
                          Element{ElementType::Character, "ANNA"},
                          Element{ElementType::Dialogue, ""},
                          Element{ElementType::Action, "Rain.", "ml"}};
  elements[1].revision = 2;
  elements[3].revision = 1;
  elements[3].deleted_before = 2;
  // write_fountain_body returns Fountain text plus a sidecar holding, by position, what the text
  // does not carry: languages and revision marks.
  const FountainBody body = write_fountain_body(elements);
  // Passing the sidecar through JSON first means the read uses only what a saved file would hold.
  const Sidecar sidecar = read_sidecar_json(sidecar_json(body.sidecar));
  const ElementList back = read_fountain_body(body.text, &sidecar);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back[0].number, "1");
  EXPECT_EQ(back[1].revision, 2);
  // The empty dialogue still takes position 2, so the marks on position 3 land on the right
  // element.
  EXPECT_FALSE(back[2].revision);
  EXPECT_EQ(back[3].revision, 1);
  EXPECT_EQ(back[3].deleted_before, 2);
  EXPECT_EQ(back[3].lang, "ml");
  // Without a sidecar, the body alone yields no revision marks.
  for (const Element& element : read_fountain_body(body.text)) {
    EXPECT_FALSE(element.revision || element.deleted_before);
  }
}

TEST(JsonShapes, Versions) {
  Sidecar sidecar;
  sidecar.lang = {{1, "ta"}};
  const std::vector<Version> versions = {Version{"t1", "A", "@RAVI\nவா\n", sidecar}};
  const std::string json = versions_json(versions);
  EXPECT_EQ(
      json,
      R"([{"at":"t1","title":"A","fountain":"@RAVI\nவா\n","sidecar":{"version":1,"lang":{"1":"ta"}}}])");
  // Non-objects and entries without fountain are skipped. A missing title reads as empty, and a
  // sidecar without a version still gives its languages.
  const auto read = read_versions_json(
      R"([5,{"at":"t0"},{"at":"t1","fountain":"x"},{"at":"t2","title":"B","fountain":"y","sidecar":{"lang":{"0":"ml"}}}])");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].title, "");
  EXPECT_EQ(read[1].sidecar.lang.at(0), "ml");
  EXPECT_EQ(versions_json(read_versions_json(json)), json);
}

// A reader that has read lists before answers every list as reading it afresh does,
// whatever changed since the last one: edits, inserted and removed items, items that are
// no element, text that is no JSON, and forms it does not take apart itself.
TEST(JsonShapes, ListReadAfterAnotherIsReadAsAfresh) {
  // The texts contain braces, commas and escaped quotes inside strings, so item boundaries cannot
  // be found by scanning for punctuation.
  const std::string heading =
      R"({"type":"scene_heading","text":"INT. STALL - NIGHT","number":"4A"})";
  const std::string action = R"({"type":"action","text":"Rain \"drums\" },{ on the tin\\"})";
  const std::string cue = R"({"type":"character","text":"AMMINI","dual":true,"id":"c1"})";
  const std::string line = R"({"type":"dialogue","text":"One more glass.","lang":"ml"})";
  auto list = [](std::initializer_list<std::string> items) {
    std::string out = "[";
    // out.size() > 1 means an item already follows the opening bracket, so a comma is needed.
    for (const std::string& item : items) out += (out.size() > 1 ? "," : "") + item;
    return out + "]";
  };
  // The deep item nests 40 arrays in an unknown field of an otherwise valid action.
  std::string deep = R"({"type":"action","text":"deep","x":)";
  for (int i = 0; i < 40; ++i) deep += '[';
  for (int i = 0; i < 40; ++i) deep += ']';
  deep += '}';
  // The texts go in this order: edits, inserted and removed items, bad items, a truncated item, a
  // reformatted list, a trailing comma, a byte-order mark, deep nesting, a bracket mismatch, an
  // empty item, an empty list, a lone object and repeated ids.
  const std::string texts[] = {
      list({heading, action, cue, line}),
      list({heading, action, cue, R"({"type":"dialogue","text":"One more glass.a"})"}),
      list({heading, action, action, cue, R"({"type":"dialogue","text":"One more glass.a"})"}),
      list({action, cue, R"({"type":"dialogue","text":"One more glass.a"})"}),
      list({action, "42", R"({"type":"nonsense"})", cue}),
      list({action, R"({"type":"action","text":"x")", cue}),
      list({heading, action, cue, line}),
      "\n[ " + heading + " ,\n\t" + action + "\r\n, " + cue + " ]\n",
      list({heading, action, cue, line}) + ",",
      list({heading, action, cue, line}),
      "\xEF\xBB\xBF" + list({heading, action, cue, line}),
      list({heading, deep, cue, line}),
      list({heading, R"({"type":"action","text":"x"]})", line}),
      list({heading, action, cue, line, ""}),
      "[]",
      R"({"type":"action","text":"x"})",
      list({cue, cue, cue}),
      list({cue, cue}),
  };
  // One reader is kept across all texts so that each read follows the one before. Both results are
  // compared through element_list_json, so every field is compared at once.
  ElementListReader reader;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(element_list_json(reader.read(text)),
              element_list_json(read_element_list_json(text)));
  }
}

}  // namespace
}  // namespace fennel
