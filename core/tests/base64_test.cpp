#include "fennel/base64.h"

#include <gtest/gtest.h>

namespace fennel {
namespace {

TEST(Base64, DecodesOnlyWhatAnEncoderWrites) {
  const struct {
    std::string_view text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TW\r\nFu\n", "Man"},  // line breaks may stand anywhere
      {"JVBERi0xLjcK\r\nJeLjz9MK\r\n", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"},
      {"+/+/", "\xFB\xFF\xBF"},
      {"AP8A", std::string("\x00\xFF\x00", 3)},
      {"a", std::nullopt},          // not a whole group
      {"TQ", std::nullopt},         // padding left out
      {"TWE", std::nullopt},        //
      {"aG=VsbG8=", std::nullopt},  // "=" inside the text
      {"TW=u", std::nullopt},
      {"T===", std::nullopt},  // no byte in the last group
      {"====", std::nullopt},
      {"TR==", std::nullopt},  // the padded bits are not zero
      {"TWF=", std::nullopt},
      {"TW Fu", std::nullopt},
      {"TWFu\t", std::nullopt},
      {"TW-_", std::nullopt},  // the URL-safe alphabet is not accepted
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_base64(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, RoundTripsEveryLengthOfBytes) {
  std::string bytes;
  for (int n = 0; n < 40; ++n) {
    EXPECT_EQ(decode_base64(encode_base64(bytes)), bytes) << n;
    bytes.push_back(static_cast<char>(n * 37 + 200));
  }
  EXPECT_EQ(encode_base64("Man"), "TWFu");
  EXPECT_EQ(encode_base64("M"), "TQ==");
}

}  // namespace
}  // namespace fennel
