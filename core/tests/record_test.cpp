#include "fennel/record.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "fennel/json_shapes.h"

namespace fennel {
namespace {

TEST(Record, ReadingRejectsWhatIsNotARecord) {
  const char* rejected[] = {
      R"([])",
      R"({"format":"FENNEL","version":1,"script":[]})",
      R"({"format":"fennel","version":1.5,"script":[]})",
      R"({"format":"fennel","version":2,"script":[]})",
      R"({"format":"fennel","version":"1","script":[]})",
      R"({"format":"fennel","script":[]})",
      R"({"format":"fennel","version":1})",
      R"({"format":"fennel","version":1,"script":{}})",
      R"({"version":1,"fountain":"INT. X"})",
      "not json",
  };
  for (const char* json : rejected) EXPECT_FALSE(read_record(json)) << json;
  EXPECT_TRUE(read_record(R"({"format":"fennel","version":0,"script":[]})"));
  EXPECT_TRUE(read_record(R"({"format":"fennel","version":-3,"script":[]})"));
}

TEST(Record, ReadingTakesEachField) {
  const auto record = read_record(
      R"({"format":"fennel","version":1,"id":"abc","title":"","created":"c","modified":5,)"
      R"("app":"fennel 0.0.1","tags":["x"],"titlePage":{"author":" Jo ","notes":" "},)"
      R"("script":[{"id":"e1","type":"shot","text":"A"},{"type":"action"},)"
      R"({"id":"e1","type":"character","text":"B","dual":true}],)"
      R"("pad":[{"type":"action","text":"  "}],"zz":null})");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->script.title, "untitled");
  EXPECT_EQ(record->id, "abc");
  EXPECT_EQ(record->created, "c");
  EXPECT_EQ(record->modified, std::nullopt);
  ASSERT_EQ(record->script.elements.size(), 2u);
  EXPECT_EQ(record->script.elements[0].type, ElementType::Action);
  EXPECT_EQ(record->script.elements[0].id, "e1");
  EXPECT_NE(record->script.elements[1].id, "e1");
  EXPECT_TRUE(record->script.elements[1].dual);
  ASSERT_TRUE(record->script.title_page);
  EXPECT_EQ(title_page_json(*record->script.title_page), R"({"author":"Jo"})");
  EXPECT_FALSE(record->script.pad);
  // `app` is a known key and is not carried; unknown keys are, in the order read.
  ASSERT_EQ(record->script.extra.size(), 2u);
  EXPECT_EQ(record->script.extra[0].key, "tags");
  EXPECT_EQ(record->script.extra[0].json, R"(["x"])");
  EXPECT_EQ(record->script.extra[1].key, "zz");
  EXPECT_EQ(record->script.extra[1].json, "null");
}

Script sample_script() {
  Script script;
  script.title = "Night Bus";
  script.title_page = TitlePage{.author = " Jo ", .notes = "  "};
  script.elements = {Element{ElementType::SceneHeading, "INT. BUS", std::nullopt, false, "h1"},
                     Element{ElementType::Dialogue, "வா", "ta", false, "d1"}};
  return script;
}

TEST(Record, BuildsTheRecordToSave) {
  Script script = sample_script();
  script.pad = ElementList{Element{ElementType::Action, " "}};
  const std::string now = "2024-05-01T10:00:00.000Z";
  EXPECT_EQ(build_record("id-1", script, now),
            R"({"format":"fennel","version":1,"id":"id-1","title":"Night Bus",)"
            R"("created":"2024-05-01T10:00:00.000Z","modified":"2024-05-01T10:00:00.000Z",)"
            R"("titlePage":{"author":"Jo"},"script":[{"id":"h1","type":"scene_heading",)"
            R"("text":"INT. BUS"},{"id":"d1","type":"dialogue","text":"வா","lang":"ta"}]})");
}

TEST(Record, SavingAgainKeepsCreatedAndFurtherKeys) {
  const std::string first = build_record("id-1", sample_script(), "2024-01-01T00:00:00.000Z");
  Script later = sample_script();
  later.extra = {};
  auto reread = read_record(
      R"({"format":"fennel","version":1,"script":[],"created":"2023-01-01T00:00:00.000Z",)"
      R"("tags":["a"],"id":"bad","zz":1})");
  ASSERT_TRUE(reread);

  // Created survives; the stored record's further keys come along when the document has none.
  const auto saved =
      read_record(build_record("id-1", later, "2024-02-02T00:00:00.000Z",
                               build_record("id-1", reread->script, "2023-01-01T00:00:00.000Z")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->created, "2023-01-01T00:00:00.000Z");
  EXPECT_EQ(saved->modified, "2024-02-02T00:00:00.000Z");
  ASSERT_EQ(saved->script.extra.size(), 2u);
  EXPECT_EQ(saved->script.extra[0].key, "tags");

  // The document's own further keys win; a further key can never replace a known one.
  later.extra = {{"mine", "true"}, {"title", "\"hijack\""}};
  const auto own = read_record(build_record("id-1", later, "t2", first));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->script.title, "Night Bus");
  ASSERT_EQ(own->script.extra.size(), 1u);
  EXPECT_EQ(own->script.extra[0].key, "mine");
  EXPECT_EQ(own->created, "2024-01-01T00:00:00.000Z");

  // A stored value in the legacy shape is not a record: created starts again.
  const auto fresh =
      read_record(build_record("id-1", later, "t3", R"({"version":1,"fountain":"x"})"));
  EXPECT_EQ(fresh->created, "t3");
}

TEST(Record, BuildingMakesIdsUnique) {
  Script script;
  script.title = "";
  script.elements = {Element{ElementType::Action, "a", std::nullopt, false, "same"},
                     Element{ElementType::Action, "b", std::nullopt, false, "same"},
                     Element{ElementType::Action, "c"}};
  const auto read = read_record(build_record("x", script, "t"));
  ASSERT_TRUE(read);
  std::set<std::string> ids;
  for (const auto& element : read->script.elements) ids.insert(element.id.value_or(""));
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_TRUE(ids.count("same"));
  EXPECT_FALSE(ids.count(""));
}

TEST(Record, ANewRecordHoldsWhatItsTextReadsBackAs) {
  Script full = sample_script();
  full.title = "";
  full.pad = ElementList{Element{ElementType::Action, "a note", "ml"}};
  full.extra = {{"tags", R"(["a","b"])"}, {"format", R"("other")"}, {"zz", "1.5"}};
  full.revisions = Revisions{{RevisionSet{1, "Blue", "#8eb8e5", "2026-12-16"}}, 1, std::nullopt};
  full.elements.push_back(Element{ElementType::Action, "x", std::nullopt, false, "h1", {}, 1});
  full.elements.push_back(Element{ElementType::Character, "RAVI \"R\"", "ta", true});
  full.scene_numbers_locked = true;
  full.locked_pages = std::vector<LockedPage>{{"1", 0, std::nullopt, 0}};
  for (const Script& script : {sample_script(), full, Script{}}) {
    const NewRecord built = build_new_record("id-1", script, "2024-05-01T10:00:00.000Z");
    const auto read = read_record(built.text);
    ASSERT_TRUE(read && built.record);
    EXPECT_EQ(script_document_json(built.record->script), script_document_json(read->script));
    EXPECT_EQ(built.record->id, read->id);
    EXPECT_EQ(built.record->created, read->created);
    EXPECT_EQ(built.record->modified, read->modified);
  }
  // With every id present and distinct, the text is the record a save builds.
  EXPECT_EQ(build_new_record("id-1", sample_script(), "t").text,
            build_record("id-1", sample_script(), "t"));
}

TEST(Record, IndexEntry) {
  Script script = sample_script();
  script.elements.push_back(Element{ElementType::SceneHeading, "EXT. ROAD"});
  IndexEntry entry = index_entry("id-1", script, "2024-05-01T10:00:00.000Z");
  EXPECT_EQ(index_entry_json(entry),
            R"({"id":"id-1","title":"Night Bus","savedAt":"2024-05-01T10:00:00.000Z",)"
            R"("scenes":2,"elementCount":3,"estMinutes":1})");
  entry.hidden = true;
  EXPECT_TRUE(index_entry_json(entry).ends_with(R"("estMinutes":1,"hidden":true})"));

  Script long_script;
  long_script.elements.assign(40, Element{ElementType::Action, "x"});
  EXPECT_EQ(index_entry("i", long_script, "t").est_minutes, 1);  // 79 lines
  long_script.elements.assign(42, Element{ElementType::Action, "x"});
  EXPECT_EQ(index_entry("i", long_script, "t").est_minutes, 2);  // 83 lines
}

TEST(Record, FileNameStem) {
  const std::pair<const char*, const char*> cases[] = {
      {"  INT./EXT. — Night!  ", "int-ext-night"}, {"   ", "untitled"},    {"---", "untitled"},
      {"நீர் — Water Line", "நீர்-water-line"},        {"Ça va 2", "ça-va-2"}, {"ÉTÉ_Deux", "été-deux"},
  };
  for (const auto& [title, stem] : cases) EXPECT_EQ(file_name_stem(title), stem) << title;
}

TEST(Record, ScriptIdIsARandomVersion4Uuid) {
  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_script_id();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Record, IsoTime) {
  using namespace std::chrono;
  EXPECT_EQ(iso_time(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
  const auto t = sys_days{year{2024} / 3 / 5} + hours{7} + minutes{8} + seconds{9} +
                 milliseconds{45} + microseconds{999};
  EXPECT_EQ(iso_time(time_point_cast<system_clock::duration>(t)), "2024-03-05T07:08:09.045Z");
}

}  // namespace
}  // namespace fennel
