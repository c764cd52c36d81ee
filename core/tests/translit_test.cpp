#include "fennel/translit.h"

#include <gtest/gtest.h>

namespace fennel {
namespace {

constexpr InputMode kMl = InputMode::Malayalam;
constexpr InputMode kTa = InputMode::Tamil;

TEST(Translit, Words) {
  struct Case {
    InputMode mode;
    std::string_view typed;
    std::string_view result;
  };
  const Case cases[] = {
      {kMl, "amma", "അമ്മ"},
      {kMl, "avan", "അവൻ"},
      {kMl, "avan~", "അവന്"},
      {kMl, "maram", "മരം"},
      {kMl, "panka", "പങ്ക"},
      {kMl, "kRshNa", "കൃഷ്ണ"},
      {kMl, "duHkham", "ദുഃഖം"},
      {kMl, "Ravi", "റവി"},
      {kMl, "nanRi", "നനൃഇ"},      // R after a consonant is the vowel sign, no റ
      {kMl, "k~a", "ക്അ"},         // the tilde forces the virama; the vowel stands alone
      {kMl, "ab\\cd", "അബ്\\ക്ദ്"},  // a backslash inside a word passes through
      {kMl, "manchu", "മഞ്ചു"},     // ന before a palatal
      {kMl, "avaL", "അവൾ"},
      {kMl, "kaar", "കാർ"},
      {kMl, "pattu", "പട്ടു"},  // tt is one key, not two t (റ്റ)
      {kMl, "Kx", "Kക്സ്"},     // a letter with no key passes through and ends the consonant
      {kTa, "vaNakkam", "வணக்கம்"},
      {kTa, "nandri", "நன்றி"},
      {kTa, "ingE", "இங்கே"},
      {kTa, "avan", "அவன்"},
      {kTa, "nila~H", "நில~H"},  // no tilde or visarga in Tamil: both pass through
      {kTa, "\\Ravi", "Ravi"},
      {kMl, "\\Ravi", "Ravi"},
      {InputMode::Off, "amma", "amma"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transliterate_word(c.typed, c.mode), c.result) << c.typed;
  }
}

TEST(Translit, ConvertBeforeFindsThePendingWord) {
  struct Case {
    std::string_view before;
    InputMode mode;
    std::optional<std::string_view> result;  // nothing: no change
    std::size_t length;
    bool sets_language;
  };
  const Case cases[] = {
      {"room12", kMl, std::nullopt, 0, false},  // digits end the run: no pending word
      {"\\", kMl, std::nullopt, 0, false},     {"~", kMl, std::nullopt, 0, false},
      {"", kMl, std::nullopt, 0, false},       {"amma", InputMode::Off, std::nullopt, 0, false},
      {"KQ", kMl, std::nullopt, 0, false},  // converts to itself
      {"അമ്മ varum", kMl, "വരും", 5, true},      {"he said \\Ravi", kTa, "Ravi", 5, false},
      {"x.ingE", kTa, "இங்கே", 4, true},
  };
  for (const Case& c : cases) {
    std::optional<WordConversion> got = convert_before(c.before, c.mode);
    ASSERT_EQ(got.has_value(), c.result.has_value()) << c.before;
    if (!got) continue;
    EXPECT_EQ(got->text, *c.result) << c.before;
    EXPECT_EQ(got->length, c.length) << c.before;
    EXPECT_EQ(got->sets_language, c.sets_language) << c.before;
  }
}

TEST(Translit, LinesConvertAtWordEndsAndAtTheEnd) {
  EXPECT_EQ(transliterate_line("amma varum. \\Ravi", kMl), "അമ്മ വരും. Ravi");
  EXPECT_EQ(transliterate_line("room12 nandri!\tingE\u2014avan", kTa),
            "room12 நன்றி!\tஇங்கே\u2014அவன்");
  // A word ended by a character outside the word-ending set stays until the end.
  EXPECT_EQ(transliterate_line("amma/avan", kMl), "amma/അവൻ");
  EXPECT_EQ(transliterate_line("", kMl), "");
}

TEST(Translit, ModesAndWordEnds) {
  EXPECT_EQ(input_mode_from_id("ml"), kMl);
  EXPECT_EQ(input_mode_from_id("off"), InputMode::Off);
  EXPECT_EQ(input_mode_from_id("hi"), std::nullopt);
  EXPECT_EQ(input_mode_id(kTa), "ta");
  for (char32_t c : std::u32string(U" \t.,!?;:'\"()\u2026\u2014-\u00a0")) {
    EXPECT_TRUE(ends_word(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : std::u32string(U"a~\\/1_")) EXPECT_FALSE(ends_word(c));
}

TEST(Translit, ScriptLanguage) {
  EXPECT_EQ(script_language("Hi नमस्ते"), "hi");
  EXPECT_EQ(script_language("வணக்கம்"), "ta");
  EXPECT_EQ(script_language("നമസ്കാരം"), "ml");
  EXPECT_EQ(script_language("ನಮಸ್ಕಾರ"), "kn");
  EXPECT_EQ(script_language("నమస్కారం"), "te");
  EXPECT_EQ(script_language("plain, 12"), std::nullopt);
  EXPECT_EQ(script_language("\u0964 \u0be7"), std::nullopt);  // danda and a Tamil digit
}

}  // namespace
}  // namespace fennel
