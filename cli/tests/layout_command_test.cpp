#include "layout_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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

}  // namespace
}  // namespace fennel::cli
