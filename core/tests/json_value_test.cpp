/*
 * Tests the json parse function against nlohmann's ordered_json reader, then checks how repeated
 * object keys are merged and where nesting depth is capped. The first test gives each input to
 * both readers and requires the same accept or reject verdict. For accepted inputs it compares the
 * two dump strings, so any difference in value or number kind shows up as differing text.
 */
#include "json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace fennel::json {
namespace {

// The reader accepts exactly what nlohmann's strict reader accepts and gives the same
// value, number kinds included (its dump tells 5 from 5.0).
TEST(JsonValue, ParseAgreesWithTheStrictReader) {
  const std::string inputs[] = {
      "null", " true ", "\t\r\n false\n", "nul", "true false", "", " ", "[]", "{}", "[ ]", "{ }",
      "[1,]", "{\"a\":1,}", "[,1]", "{\"a\" 1}", "{1:2}", "{\"a\":}", "[1 2]", "[[[]]]",
      "\xEF\xBB\xBF[1]", "\xEF\xBB[1]", "[1]\xEF\xBB\xBF", "[1]x",
      // numbers
      "0", "-0", "01", "-01", "1.", ".5", "-", "+1", "1e5", "1E+5", "2.5e-3", "1e", "1e+", "0.1",
      "123456789012345678", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "1e308", "1e400", "-1e400", "1.0", "[-1.5,2,3e0]", "5e-324",
      "0.30000000000000004",
      // strings
      R"("")", R"("a\"b\\c\/d\be\ff\ng\rh\ti")", R"("\u00e9\u0041")", R"("\uD83D\uDE00")",
      R"("\ud83d\ude00")", R"("\uD83D")", R"("\uDE00")", R"("\uD83Dx")", R"("\uD83D\u0041")",
      R"("\u12")", R"("\u12G4")", R"("\x")", "\"tab\there\"", "\"nl\nhere\"",
      std::string("\"nul\0\"", 6), "\"unterminated",
      "\"caf\xC3\xA9 \xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\"", "\"\xC0\x80\"",
      "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF0\x9F\x98\x80\"", "\"\xE0\xAE\"",
      "\"\x80\"", "\"\x7F\"",
      // objects, repeated keys included
      R"({"type":"action","text":"x","lang":null,"dual":false,"id":"e1"})",
      R"({"a":1,"b":2,"a":3})", R"({"a":{"b":[1,{"c":"d"}]},"e":[]})",
      R"([{"text":"a"},{"text":"b","x":[1,2,{"y":null}]}])"};
  for (const std::string& input : inputs) {
    // accept reports the verdict without throwing, so a rejected input never reaches the parse
    // call below, which would throw on it.
    const bool accepted = nlohmann::ordered_json::accept(input);
    const auto ours = parse(input);
    // ASSERT ends the test at the first disagreement, and the input is streamed into the message
    // to name the failing case.
    ASSERT_EQ(ours.has_value(), accepted) << input;
    if (ours) {
      EXPECT_EQ(ours->dump(), nlohmann::ordered_json::parse(input).dump()) << input;
    }
  }
}

TEST(JsonValue, RepeatedKeysKeepFirstPositionAndLastValue) {
  std::string many = "{";
  // Builds keys k0 to k39 holding 0 to 39, each followed by a comma, so the appended tail needs no
  // leading comma.
  for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  many += "\"k3\":\"small\",\"k30\":\"large\",\"k0\":[]}";
  const auto value = parse(many);
  ASSERT_TRUE(value);
  // Forty distinct keys, because the three repeats add no members.
  ASSERT_EQ(value->size(), 40u);
  // k0 was repeated last but stays first in iteration order, so a repeat updates the member in
  // place rather than moving it.
  EXPECT_EQ(value->begin().key(), "k0");
  EXPECT_EQ((*value)["k0"], Value::array());
  EXPECT_EQ((*value)["k3"], "small");
  EXPECT_EQ((*value)["k30"], "large");
  // k39 was never repeated, so it keeps its first value.
  EXPECT_EQ((*value)["k39"], 39);
}

TEST(JsonValue, NestingIsBoundedAt256Levels) {
  const auto nested = [](int depth) {
    // For example, depth 3 gives "[[[]]]".
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // 256 brackets pass and 257 fail, so the outermost array counts as level 1.
  EXPECT_TRUE(parse(nested(256)));
  EXPECT_FALSE(parse(nested(257)));
  // This input is far past the bound and also never closed, and either cause alone must make parse
  // return empty.
  EXPECT_FALSE(parse(std::string(100000, '{')));
}

}  // namespace
}  // namespace fennel::json
