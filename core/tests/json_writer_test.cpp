#include "fennel/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fennel {
namespace {

// Members and items are separated however they nest, and values are written as
// JSON.stringify writes them.
TEST(JsonWriter, WritesNestedValuesWithTheirSeparators) {
  JsonWriter out;
  out.begin_object()
      .member("name", "Ravi \"R\"\n")
      .member("count", 3)
      .member("on", false)
      .key("none")
      .null()
      .key("list")
      .begin_array()
      .integer(-1)
      .begin_object()
      .end_object()
      .begin_array()
      .end_array()
      .json(R"({"a":1})")
      .end_array()
      .end_object();
  EXPECT_EQ(out.take(), R"({"name":"Ravi \"R\"\n","count":3,"on":false,"none":null,)"
                        R"("list":[-1,{},[],{"a":1}]})");
  EXPECT_EQ(string_list_json({}), "[]");
  EXPECT_EQ(string_list_json({"a", "\u0d2e"}), "[\"a\",\"\u0d2e\"]");
}

}  // namespace
}  // namespace fennel
