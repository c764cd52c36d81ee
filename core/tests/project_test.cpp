/*
 * Tests the project file format: exact output of write_project_file, read and write round trips,
 * rejections, lenient reading, detection by name or content, conversion between history and
 * versions, and the legacy record readers. Library records from build_record and read_record are
 * checked alongside, showing that keys outside the format stay in a record but never reach an
 * exported file. Each round-trip test writes, reads back, writes again and requires the same text.
 */
#include "fennel/project.h"

#include <gtest/gtest.h>

#include "fennel/record.h"

namespace fennel {
namespace {

// Touches each optional part the writer emits: ExactLayout shows the dialogue's third field
// written as lang and the cue's true as dual, plus a pad list and one extra key.
Script sample_script() {
  Script script;
  script.title = "Night Bus";
  script.title_page = TitlePage{.author = "Jo", .contact = "1 Road\nTown"};
  script.elements = {Element{ElementType::SceneHeading, "INT. BUS", std::nullopt, false, "h1"},
                     Element{ElementType::Character, "MEENA", std::nullopt, true, "c1"},
                     Element{ElementType::Dialogue, "വരൂ", "ml", false, "d1"}};
  script.pad = ElementList{Element{ElementType::Action, "call Jo", std::nullopt, false, "p1"}};
  // The extra key holds raw JSON text; ExactLayout shows it is not exported.
  script.extra = {{"tags", "[\"x\"]"}};
  return script;
}

TEST(ProjectFile, ExactLayout) {
  // The history element has a language but no id, and the second entry has an empty title and
  // script, which are still written.
  const std::vector<HistoryEntry> history = {
      HistoryEntry{"2024-01-01T00:00:00.000Z", "Old", {Element{ElementType::Action, "a", "ta"}}},
      HistoryEntry{"2024-02-01T00:00:00.000Z", "", {}}};
  // Top-level keys go one per line and each element as one compact object per line, with unset
  // keys such as dual false or a missing lang left out.
  EXPECT_EQ(write_project_file(sample_script(), "id-1", history, "2024-03-01T00:00:00.000Z"),
            "{\n"
            "  \"format\": \"fennel\",\n"
            "  \"version\": 1,\n"
            "  \"id\": \"id-1\",\n"
            "  \"title\": \"Night Bus\",\n"
            "  \"modified\": \"2024-03-01T00:00:00.000Z\",\n"
            "  \"app\": \"fennel 0.1.21\",\n"
            "  \"titlePage\": {\"author\":\"Jo\",\"contact\":\"1 Road\\nTown\"},\n"
            "  \"script\": [\n"
            "    {\"id\":\"h1\",\"type\":\"scene_heading\",\"text\":\"INT. BUS\"},\n"
            "    {\"id\":\"c1\",\"type\":\"character\",\"text\":\"MEENA\",\"dual\":true},\n"
            "    {\"id\":\"d1\",\"type\":\"dialogue\",\"text\":\"വരൂ\",\"lang\":\"ml\"}\n"
            "  ],\n"
            "  \"pad\": [\n"
            "    {\"id\":\"p1\",\"type\":\"action\",\"text\":\"call Jo\"}\n"
            "  ],\n"
            "  \"history\": [\n"
            "    {\"at\":\"2024-01-01T00:00:00.000Z\",\"title\":\"Old\",\"script\":[{\"type\":"
            "\"action\",\"text\":\"a\",\"lang\":\"ta\"}]},\n"
            "    {\"at\":\"2024-02-01T00:00:00.000Z\",\"title\":\"\",\"script\":[]}\n"
            "  ]\n"
            "}\n");
}

TEST(ProjectFile, OptionalKeysLeftOut) {
  Script script;
  script.title = "";
  script.title_page = TitlePage{.notes = "  "};
  // A title page of only spaces and a pad whose one element is blank count as empty, so neither
  // key is written; with no history the history key is left out too.
  script.pad = ElementList{Element{ElementType::Action, " "}};
  EXPECT_EQ(write_project_file(script, "i", {}, "t"),
            "{\n"
            "  \"format\": \"fennel\",\n"
            "  \"version\": 1,\n"
            "  \"id\": \"i\",\n"
            "  \"title\": \"\",\n"
            "  \"modified\": \"t\",\n"
            "  \"app\": \"fennel 0.1.21\",\n"
            "  \"script\": [\n"
            "  ]\n"
            "}\n");
}

TEST(ProjectFile, RoundTrip) {
  const std::vector<HistoryEntry> history = {
      HistoryEntry{"2024-01-01T00:00:00.000Z", "Old", {Element{ElementType::Action, "a", "ta"}}}};
  const std::string text = write_project_file(sample_script(), "id-1", history, "m");
  const auto file = read_project_file(text);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->id, "id-1");
  EXPECT_EQ(file->modified, "m");
  EXPECT_EQ(file->created, std::nullopt);
  EXPECT_TRUE(file->script.extra.empty());  // further keys are never exported
  // Reading and writing again gives the same bytes.
  EXPECT_EQ(write_project_file(file->script, "id-1", file->history, "m"), text);
}

TEST(ProjectFile, RevisionsAndLocksComeBack) {
  Script script = sample_script();
  script.elements[1].revision = 1;
  script.elements[2].deleted_before = 1;
  script.revisions = Revisions{{{1, "Blue", "#8eb8e5", "2026-12-16"}}, 1, std::nullopt};
  script.scene_numbers_locked = true;
  script.locked_pages = std::vector<LockedPage>{{"1", 0, "h1", 0}};
  const std::string text = write_project_file(script, "id", {}, "2026-12-16T00:00:00.000Z");
  const auto file = read_project_file(text);
  ASSERT_TRUE(file);
  // Revisions, a deleted marker, locked numbers and locked pages all survive the round trip
  // exactly.
  EXPECT_EQ(write_project_file(file->script, "id", {}, "2026-12-16T00:00:00.000Z"), text);
  EXPECT_EQ(file->script.elements[1].revision, 1);
  EXPECT_TRUE(file->script.scene_numbers_locked);
  const std::string record = build_record("id", script, "2026-12-16T00:00:00.000Z");
  const auto stored = read_record(record);
  ASSERT_TRUE(stored);
  // The library record round-trips the same way and stores revisions as a nested object with a
  // list of sets.
  EXPECT_EQ(build_record("id", stored->script, "2026-12-16T00:00:00.000Z"), record);
  EXPECT_NE(record.find(R"("revisions":{"sets":[{"id":1,)"), std::string::npos);
}

TEST(ProjectFile, Rejections) {
  // A fractional version, a version above 1, a missing script, a format in capitals, trailing text
  // and empty input are each refused.
  const char* rejected[] = {
      R"({"format":"fennel","version":1.5,"script":[]})",
      R"({"format":"fennel","version":2,"script":[]})",
      R"({"format":"fennel","version":1})",
      R"({"format":"FENNEL","version":1,"script":[]})",
      R"({"format":"fennel","version":1,"script":[]} trailing)",
      "",
  };
  for (const char* text : rejected) EXPECT_FALSE(read_project_file(text)) << text;
  // Version 0 is accepted.
  EXPECT_TRUE(read_project_file(R"({"format":"fennel","version":0,"script":[]})"));
}

TEST(ProjectFile, ReadsElementsAndHistoryLeniently) {
  const auto file = read_project_file(
      R"({"format":"fennel","version":1,"title":"T","tags":{"a":1},"script":[)"
      R"({"type":"shot","text":"A"},{"type":"action"}],"history":[)"
      R"(5,{"at":"t0","script":{}},{"script":[]},)"
      R"({"at":"t1","script":[{"id":"x","type":"dialogue","text":"d","dual":true}]},)"
      R"({"at":"t2","title":"","script":[]}]})");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->script.elements.size(), 1u);
  EXPECT_EQ(file->script.elements[0].type, ElementType::Action);
  ASSERT_EQ(file->script.extra.size(), 1u);
  // An unknown key is kept as its raw JSON text.
  EXPECT_EQ(file->script.extra[0].json, R"({"a":1})");
  ASSERT_EQ(file->history.size(), 2u);
  // A history entry with no title takes the file's title, while an empty title stays empty.
  EXPECT_EQ(file->history[0].title, "T");
  ASSERT_EQ(file->history[0].script.size(), 1u);
  // History elements keep neither their id nor their dual flag.
  EXPECT_FALSE(file->history[0].script[0].id);
  EXPECT_FALSE(file->history[0].script[0].dual);
  EXPECT_EQ(file->history[1].title, "");
}

TEST(ProjectFile, FurtherKeysStayInTheLibraryButNotInExports) {
  const auto file = read_project_file(
      R"({"format":"fennel","version":1,"title":"T","tags":["draft"],"app":"x","script":[]})");
  ASSERT_TRUE(file);
  const std::string record = build_record("new", file->script, "t1");
  const std::string resaved =
      build_record("new", read_record(record)->script, "t2", std::string_view(record));
  EXPECT_NE(resaved.find(R"("tags":["draft"])"), std::string::npos);
  EXPECT_EQ(resaved.find(R"("app")"), std::string::npos);
  const std::string exported = write_project_file(read_record(resaved)->script, "new", {}, "t3");
  // Exporting drops the tags key.
  EXPECT_EQ(exported.find("tags"), std::string::npos);
}

TEST(ProjectFile, RecognisedByNameOrSignature) {
  struct Case {
    const char* name;
    const char* text;
    bool expected;
  };
  // A .fennel name in any case is enough whatever the content; otherwise the text must open, after
  // whitespace or leading non-ASCII bytes, with "format" as its first key, a colon and the
  // lowercase value, so key order, letter case and truncation count.
  const Case cases[] = {
      {"MyScript.FENNEL", "not json", true},
      {"x.txt", " \n\t{ \"format\" :\n \"fennel\", \"version\": 1}", true},
      {"x.txt", "\xC2\xA0{\"format\":\"fennel\"", true},
      {"x.fennel.txt", "{\"version\":1,\"format\":\"fennel\"}", false},
      {"x.txt", "{\"format\":\"Fennel\"}", false},
      {"x.fountain", "{\"format\" \"fennel\"}", false},
      {"x.fountain", "{\"format\":", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_project_file(c.name, c.text), c.expected) << c.text;
}

TEST(ProjectFile, HistoryFromVersionsIsOldestFirstWithLanguages) {
  Sidecar sidecar;
  sidecar.lang = {{1, "ta"}};
  // Versions are given newest first; the sidecar maps element index 1 to a language.
  const std::vector<Version> versions = {
      Version{"2024-02-01T00:00:00.000Z", "B", "@RAVI\nவா\n", sidecar},
      Version{"2024-01-01T00:00:00.000Z", "A", "!x\n", {}}};
  const auto history = history_from_versions(versions);
  ASSERT_EQ(history.size(), 2u);
  // History comes out oldest first, so the older version is entry 0.
  EXPECT_EQ(history[0].title, "A");
  ASSERT_EQ(history[1].script.size(), 2u);
  EXPECT_EQ(history[1].script[1].type, ElementType::Dialogue);
  EXPECT_EQ(history[1].script[1].lang, "ta");
  // Elements built from a version's Fountain text carry no id.
  EXPECT_FALSE(history[1].script[1].id);

  const auto back = versions_from_history(history);
  ASSERT_EQ(back.size(), 2u);
  // Converting back keeps history order, so the newest version is now last, with its sidecar
  // languages restored.
  EXPECT_EQ(back[1].at, "2024-02-01T00:00:00.000Z");
  EXPECT_EQ(back[1].sidecar.lang, sidecar.lang);
  EXPECT_EQ(history_from_versions(back)[1].script[1].text, "வா");
}

TEST(LegacyShapes, Record) {
  // An empty title, a language keyed by element index, an author padded with spaces and a pad
  // string with CRLF and a whitespace-only line.
  const auto script = read_legacy_record(
      R"({"version":1,"title":"","fountain":"@RAVI\nவா\n","sidecar":{"version":1,"lang":{"1":"ta"}},)"
      R"("titlePage":{"author":" Jo "},"pad":"first\r\n\n  \nsecond"})");
  ASSERT_TRUE(script);
  // An empty title becomes "untitled", and elements read from the Fountain text get ids.
  EXPECT_EQ(script->title, "untitled");
  ASSERT_EQ(script->elements.size(), 2u);
  EXPECT_EQ(script->elements[1].lang, "ta");
  EXPECT_TRUE(script->elements[0].id);
  ASSERT_TRUE(script->title_page);
  EXPECT_EQ(script->title_page->author, "Jo");
  ASSERT_TRUE(script->pad);
  // The pad string is split at blank lines, whitespace-only lines included, into elements with ids
  // of their own.
  ASSERT_EQ(script->pad->size(), 2u);
  EXPECT_EQ((*script->pad)[0].text, "first");
  EXPECT_EQ((*script->pad)[1].text, "second");
  EXPECT_NE((*script->pad)[0].id, (*script->pad)[1].id);

  const auto with_doc = read_legacy_record(
      R"({"version":1,"fountain":"","padDoc":{"fountain":"!note\n","sidecar":{"lang":{"0":"ml"}}},"pad":"ignored"})");
  ASSERT_TRUE(with_doc && with_doc->pad);
  EXPECT_EQ((*with_doc->pad)[0].text, "note");
  EXPECT_EQ((*with_doc->pad)[0].lang, "ml");

  // Version must be the number 1, fountain must be a string, and the text must be a JSON object.
  const char* not_legacy[] = {R"({"version":2,"fountain":""})", R"({"version":1,"fountain":5})",
                              R"({"version":"1","fountain":""})", "[]", "{"};
  for (const char* text : not_legacy) EXPECT_FALSE(read_legacy_record(text)) << text;
}

TEST(LegacyShapes, SingleScriptKey) {
  const auto legacy = read_legacy_single(
      R"({"version":1,"title":"Old","fountain":".INT. X\n","sidecar":{},"savedAt":"2023-04-05T06:07:08.000Z","titlePage":{"author":"x"}})");
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->title, "Old");
  EXPECT_EQ(legacy->saved_at, "2023-04-05T06:07:08.000Z");
  ASSERT_EQ(legacy->elements.size(), 1u);
  EXPECT_EQ(legacy->elements[0].type, ElementType::SceneHeading);
  EXPECT_FALSE(read_legacy_single("{not json"));
  EXPECT_FALSE(read_legacy_single(R"({"version":1})"));
  // An empty fountain string is accepted, and without savedAt saved_at is unset.
  EXPECT_EQ(read_legacy_single(R"({"version":1,"fountain":""})")->saved_at, std::nullopt);
}

}  // namespace
}  // namespace fennel
