#include "fennel/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fennel {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpaceAndLineTerminators) {
  struct Case {
    std::string in, trimmed, start, end;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\t\r\n a\n", "a", "a\n", "\t\r\n a"},
      // no-break space, ideographic space, line separator, next line
      {"\u00a0\u3000x\u2028\u0085", "x", "x\u2028\u0085", "\u00a0\u3000x"},
      // zero-width space is not white space
      {"\u200bx\u200b", "\u200bx\u200b", "\u200bx\u200b", "\u200bx\u200b"},
      {" \u0ba4\u0bae\u0bbf\u0bb4\u0bcd ", "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd",
       "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd ", " \u0ba4\u0bae\u0bbf\u0bb4\u0bcd"},
      {" \xff ", "\xff", "\xff ", " \xff"},  // a malformed byte is content
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.in), c.trimmed) << c.in;
    EXPECT_EQ(trim_start(c.in), c.start) << c.in;
    EXPECT_EQ(trim_end(c.in), c.end) << c.in;
  }
  EXPECT_TRUE(is_blank(" \u2003\n"));
  EXPECT_FALSE(is_blank(" . "));
}

TEST(Text, UpperCasingIncludesExpansions) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"ravi (v.o.)", "RAVI (V.O.)"},
      {"straße", "STRASSE"},
      {"\u0149", "\u02bcN"},               // ŉ
      {"\u01f0", "J\u030c"},               // ǰ
      {"\u0390", "\u0399\u0308\u0301"},    // ΐ
      {"\ufb00\ufb03", "FFFFI"},           // ﬀ ﬃ
      {"\u0587", "\u0535\u0552"},          // Armenian ech-yiwn
      {"\ufb13", "\u0544\u0546"},          // Armenian men-now
      {"\u1f80", "\u1f08\u0399"},          // Greek with ypogegrammeni
      {"\u00e9t\u00e9", "\u00c9T\u00c9"},  // simple mappings
      {"\u0ba4\u0bae\u0bbf\u0bb4\u0bcd", "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd"},  // no case
      {"a\xffz", "A\uFFFDZ"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_upper(c.in), c.out) << c.in;
}

TEST(Text, LowerCasingHandlesDottedIAndFinalSigma) {
  EXPECT_EQ(to_lower("RAVI"), "ravi");
  EXPECT_EQ(to_lower("\u0130"), "i\u0307");
  EXPECT_EQ(to_lower("\u039f\u0394\u039f\u03a3"), "\u03bf\u03b4\u03bf\u03c2");  // ΟΔΟΣ
  EXPECT_EQ(to_lower("\u03a3\u039f"), "\u03c3\u03bf");                          // word start
}

TEST(Text, InCapitalsNeedsACasedLetter) {
  struct Case {
    std::string in;
    bool capitals;
  };
  const Case cases[] = {
      {"RAVI", true},
      {"CUT TO:", true},
      {"RAVI (V.O.)", true},
      {"Ravi", false},
      {"123 !", false},
      {"", false},
      {"\u0ba4\u0bae\u0bbf\u0bb4\u0bcd", false},  // Tamil has no case
      {"\u0d2e\u0d32\u0d2f\u0d3e\u0d33\u0d02 A", true},
      {"STRAßE", false},  // ß upper-cases to SS, so the line is not its own upper-casing
      {"\u01c5", false},  // title-case Dž
  };
  for (const auto& c : cases) EXPECT_EQ(is_in_capitals(c.in), c.capitals) << c.in;
}

TEST(Text, CountsUtf16UnitsAndGraphemes) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\u00e9"), 1u);
  EXPECT_EQ(utf16_length("\U0001F600"), 2u);
  EXPECT_EQ(utf16_length("\xe0\xae"), 1u);  // truncated sequence is one U+FFFD

  using Clusters = std::vector<std::string_view>;
  EXPECT_EQ(grapheme_clusters(""), Clusters{});
  EXPECT_EQ(grapheme_clusters("ab"), (Clusters{"a", "b"}));
  EXPECT_EQ(grapheme_clusters("e\u0301x"), (Clusters{"e\u0301", "x"}));
  EXPECT_EQ(grapheme_clusters("\r\n"), Clusters{"\r\n"});
  // Tamil "ti" is consonant + vowel sign: one cluster.
  EXPECT_EQ(grapheme_clusters("\u0ba4\u0bbf\u0bae"), (Clusters{"\u0ba4\u0bbf", "\u0bae"}));
  // Family emoji joined by zero-width joiners, and a flag pair.
  EXPECT_EQ(grapheme_clusters("\U0001F468\u200d\U0001F469\u200d\U0001F467!"),
            (Clusters{"\U0001F468\u200d\U0001F469\u200d\U0001F467", "!"}));
  EXPECT_EQ(grapheme_clusters("\U0001F1EE\U0001F1F3\U0001F1EE"),
            (Clusters{"\U0001F1EE\U0001F1F3", "\U0001F1EE"}));
}

TEST(Text, DecodesMalformedBytesAsReplacementLikeBrowsers) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"a\u00e9\u0ba4\U0001F600", U"a\u00e9\u0ba4\U0001F600"},
      {"\x80", U"\uFFFD"},
      {"\xc0\xaf", U"\uFFFD\uFFFD"},                      // overlong lead
      {"\xe0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xe2\x82x", U"\uFFFDx"},                          // maximal subpart, then the next byte
      {"\xf0\x9f\x98", U"\uFFFD"},                        // truncated at the end
      {"\xff\xfe", U"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8(c.in), c.out);
  EXPECT_EQ(encode_utf8(U"a\u00e9\U0001F600"), "a\u00e9\U0001F600");
  EXPECT_EQ(encode_utf8(std::u32string{char32_t{0xD800}, char32_t{0x110000}}), "\uFFFD\uFFFD");
}

// Code units out and back: a code point above U+FFFF is a surrogate pair, one beyond Unicode
// is U+FFFD, and bytes in either order decode with a lone surrogate read as U+FFFD.
TEST(Text, Utf16UnitsAndBytesRoundTrip) {
  struct Case {
    char32_t c;
    std::u16string units;
  };
  const Case cases[] = {
      {U'a', u"a"},
      {U'\u0d2e', u"\u0d2e"},
      {U'\U0001F600', u"\xD83D\xDE00"},
      {U'\U0010FFFF', u"\xDBFF\xDFFF"},
      {char32_t{0x110000}, u"\uFFFD"},
  };
  for (const Case& c : cases) {
    const Utf16Units units = utf16_units(c.c);
    EXPECT_EQ(std::u16string(units.unit, static_cast<std::size_t>(units.count)), c.units)
        << static_cast<unsigned>(c.c);
    if (units.count == 2) {
      EXPECT_EQ(from_surrogates(units.unit[0], units.unit[1]), c.c);
    }
  }
  EXPECT_TRUE(is_high_surrogate(0xD800) && !is_high_surrogate(0xDC00));
  EXPECT_TRUE(is_low_surrogate(0xDFFF) && !is_low_surrogate(0xDBFF));

  const auto bytes = [](std::u16string_view units, bool big_endian) {
    std::string out;
    for (char16_t u : units) {
      const char high = static_cast<char>(u >> 8);
      const char low = static_cast<char>(u & 0xFF);
      out += big_endian ? high : low;
      out += big_endian ? low : high;
    }
    return out;
  };
  for (bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian);
    const std::string text = bytes(u"\uFEFFa\u0d2e\xD83D\xDE00", big_endian);
    EXPECT_EQ(utf8_from_utf16(text, big_endian), "a\u0d2e\U0001F600");
    EXPECT_EQ(utf8_from_utf16(bytes(u"\xDC00x\xD800", big_endian) + "z", big_endian),
              "\uFFFDx\uFFFD");
  }
}

TEST(Text, WordCharactersAreLettersMarksAndNumbers) {
  for (char32_t c : {U'a', U'Z', U'7', U'\u0bae', U'\u0bbf', U'\u0d4d', U'\u00bd'}) {
    EXPECT_TRUE(is_word_char(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {U' ', U'-', U'\'', U'.', U'\u200d', U'\u00a0'}) {
    EXPECT_FALSE(is_word_char(c)) << static_cast<unsigned>(c);
  }
}

TEST(Text, SplitsLinesAtEveryLineEnd) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(split_lines(""), Lines{""});
  EXPECT_EQ(split_lines("a"), Lines{"a"});
  EXPECT_EQ(split_lines("a\nb\r\nc\rd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(split_lines("a\n"), (Lines{"a", ""}));
  EXPECT_EQ(split_lines("\r\r\n"), (Lines{"", "", ""}));
}

}  // namespace
}  // namespace fennel
