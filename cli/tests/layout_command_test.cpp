#include "layout_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "analyze_command.h"
#include "convert.h"

namespace fennel::cli {
namespace {

namespace fs = std::filesystem;

class LayoutCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("fennel-layout-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "short.fountain") << "INT. BUS - NIGHT\n\nRavi looks out.\n\n"
                                              "RAVI\nஎங்கே போகிறோம்?\n\nEXT. ROAD - DAWN\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run(LayoutCommandOptions options) {
    out_.str("");
    err_.str("");
    return run_layout(options, out_, err_);
  }

  fs::path dir_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(LayoutCommand, PrintsTheLayoutResultAsJson) {
  ASSERT_EQ(run({(dir_ / "short.fountain").string(), true, true}), kExitOk) << err_.str();
  const auto json = nlohmann::json::parse(out_.str());
  EXPECT_EQ(json["pageOf"], nlohmann::json::parse("[1,1,1,1,1]"));
  ASSERT_EQ(json["pages"].size(), 1u);
  EXPECT_EQ(json["pages"][0]["firstElement"], 0);
  const auto& lines = json["pages"][0]["lines"];
  // Two scene numbers, then the heading at the top of the page.
  EXPECT_EQ(lines[2]["y"], 72);
  EXPECT_EQ(lines[2]["words"][0]["text"], "INT.");
  EXPECT_EQ(lines[0]["words"][0]["text"], "1");
  EXPECT_EQ(lines[5]["fonts"], nlohmann::json::parse(R"(["ta","latin"])"));
  EXPECT_TRUE(err_.str().empty());
}

TEST_F(LayoutCommand, SummaryAndUnreadableInput) {
  ASSERT_EQ(run({(dir_ / "short.fountain").string(), false, false}), kExitOk);
  EXPECT_EQ(out_.str(), "1 page\npage 1: begins with element 0\n");
  EXPECT_EQ(run({(dir_ / "missing.fountain").string(), false, false}), kExitFailure);
  EXPECT_TRUE(out_.str().empty());
  EXPECT_EQ(err_.str().rfind("fennel: ", 0), 0u);
}

TEST_F(LayoutCommand, AnalyzeReportsAlignedColumnsAndJson) {
  const std::string input = (dir_ / "short.fountain").string();
  std::ostringstream out, err;
  ASSERT_EQ(run_analyze({input, false}, out, err), kExitOk) << err.str();
  const std::string report = out.str();
  // Names left, figures right, every row of a table as wide as its heading row.
  EXPECT_NE(report.find("Name  Lines  Words  Share\nRAVI      1      2   100%\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Unset         2   100%\n"), std::string::npos) << report;
  EXPECT_NE(report.find("#  Elements  Words  Est.  Pages  Heading\n"
                        "1         3      6   ≈1m    1/8  INT. BUS - NIGHT\n"
                        "2         0      0   ≈1m    1/8  EXT. ROAD - DAWN\n"),
            std::string::npos)
      << report;

  std::ostringstream json_out;
  ASSERT_EQ(run_analyze({input, true}, json_out, err), kExitOk);
  const auto json = nlohmann::json::parse(json_out.str());
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys.size(), 6u);
  for (const char* key :
       {"speakers", "scenes", "locations", "dialogueWords", "actionWords", "languages"}) {
    EXPECT_TRUE(json.contains(key)) << key;
  }
  EXPECT_EQ(json["scenes"][0]["eighths"], 1);
  EXPECT_EQ(json["scenes"][1]["eighths"], 1);
  EXPECT_EQ(run_analyze({(dir_ / "missing.fountain").string(), true}, json_out, err), kExitFailure);
}

}  // namespace
}  // namespace fennel::cli
