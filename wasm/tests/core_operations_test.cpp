#include "core_operations.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace fennel {
namespace {

// Every operation reads only the parameters it declares, since the page's types come from
// the declarations; and every one answers when the page leaves all of them out.
TEST(CoreOperations, AnswerWithoutArgumentsReadingOnlyDeclaredParameters) {
  for (const CoreOperation& op : core_operations()) {
    const std::string reply = core_reply(op.name, "");
    EXPECT_EQ(reply.rfind("{\"ok\":true,\"value\":", 0), 0u) << op.name << ": " << reply;
  }
}

TEST(CoreOperations, NamesAndParametersAreUnique) {
  std::set<std::string_view> names;
  for (const CoreOperation& op : core_operations()) {
    EXPECT_TRUE(names.insert(op.name).second) << op.name << " is declared twice";
    std::set<std::string_view> parameters;
    for (const CoreParameter& parameter : op.parameters) {
      EXPECT_TRUE(parameters.insert(parameter.name).second)
          << op.name << " declares " << parameter.name << " twice";
      EXPECT_FALSE(parameter.type.empty()) << op.name << "." << parameter.name;
    }
    EXPECT_FALSE(op.result.empty()) << op.name;
  }
}

TEST(CoreOperations, RepliesCarryArgumentsAndRefuseUnknownNames) {
  EXPECT_EQ(core_reply("cueBaseName", "cue\n\"RAVI (V.O.)\"\n"), R"({"ok":true,"value":"RAVI"})");
  // Arguments the operation does not declare are ignored, as absent ones read as empty.
  EXPECT_EQ(core_reply("cueBaseName", "name\n\"RAVI\"\n"), R"({"ok":true,"value":""})");
  EXPECT_EQ(core_reply("cueBasename", ""), R"({"ok":false,"error":"no operation cueBasename"})");
}

}  // namespace
}  // namespace fennel
