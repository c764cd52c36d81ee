// `fennel spell` as a caller sees it: a script file in, its misspelt words out.
#include "spell_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fennel/project.h"

namespace fennel::cli {
namespace {

namespace fs = std::filesystem;

class SpellCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fennel-spell-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  struct Outcome {
    int status;
    std::string out;
    std::string err;
  };
  Outcome spell(const std::string& path, bool json, std::string english = "en_US") {
    std::ostringstream out, err;
    // The program's own folder is the test binary's, beside the build's dictionaries.
    const int status = run_spell({path, json, std::move(english), ""}, out, err);
    return {status, out.str(), err.str()};
  }

  fs::path dir_;
};

constexpr const char* kScript =
    "INT. PALLIKKARA HOUSE - NIGHT\n"
    "\n"
    "Aarushi opens the colour box and finds a recieved letter.\n"
    "\n"
    "AARUSHI\n"
    "അമ്മെ, Pallikkara is far.\n";

TEST_F(SpellCommand, ListsEachMisspeltWordWithElementLanguageAndSuggestions) {
  const std::string path = write("night.fountain", kScript);
  const Outcome json = spell(path, true);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.err, "");
  // The speaker, the location and the speaker's name in the action are not among them.
  std::size_t entries = 0;
  for (std::size_t at = json.out.find("\"element\":"); at != std::string::npos;
       at = json.out.find("\"element\":", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, 3u) << json.out;
  for (const char* entry :
       {R"([{"element":1,"lang":"en","dictionary":"en_US","word":"colour","from":18,"to":24,)"
        R"("suggestions":["color",)",
        R"({"element":1,"lang":"en","dictionary":"en_US","word":"recieved","from":41,"to":49,)"
        R"("suggestions":["received",)",
        R"({"element":3,"lang":"ml","dictionary":"ml","word":"അമ്മെ","from":0,"to":5,)"
        R"("suggestions":["അമ്മ"]}]
)"}) {
    EXPECT_NE(json.out.find(entry), std::string::npos) << entry << "\n" << json.out;
  }

  const Outcome text = spell(path, false, "en_GB");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out.find("colour"), std::string::npos);
  EXPECT_EQ(text.out.rfind("1  en  recieved  → received, ", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\n3  ml  അമ്മെ  → അമ്മ\n"), std::string::npos) << text.out;
}

TEST_F(SpellCommand, TheScriptsOwnWordsFromItsProjectFileAreNotMarked) {
  Script script;
  script.title = "Night";
  script.elements = {Element{ElementType::Action, "A recieved letter for Zorblax."}};
  script.extra = {ExtraField{"words", R"(["Zorblax","recieved"])"}};
  const std::string path =
      write("night.fennel", write_project_file(script, "id-1", {}, "2026-01-01T00:00:00.000Z"));
  const Outcome run = spell(path, false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "No misspelt words.\n");
  EXPECT_EQ(spell(write("bad.fountain", "x"), false, "en_AU").status, 2);
}

}  // namespace
}  // namespace fennel::cli
