#include "fennel/shaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "test_engine.h"

namespace fennel {
namespace {

using testing::make_test_engine;

// Every carried font loaded, so that words of any script can be shaped directly.
std::unique_ptr<Engine> engine_with_every_font() {
  std::unique_ptr<Engine> engine = make_test_engine();
  const FontLoader folder = font_folder_loader(FENNEL_FONT_DIR);
  for (FontKey key : kFontKeys) {
    if (font_loaded_on_demand(key)) engine->add_font(key, folder(font_file_name(key)));
  }
  return engine;
}

class ShaperTest : public ::testing::Test {
 protected:
  std::unique_ptr<Engine> engine = engine_with_every_font();
  Shaper& shaper = engine->shaper();
};

std::string run_hb_shape(const std::string& font_path, const std::string& text) {
  const std::string command =
      "hb-shape --output-format=json --no-glyph-names '" + font_path + "' '" + text + "'";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST_F(ShaperTest, IndicWordsShapeAsHarfBuzzOwnShaperDoes) {
  struct Case {
    FontKey font;
    std::string word;
  };
  const Case cases[] = {
      {FontKey::Tamil, "தமிழ்"},
      {FontKey::Tamil, "வணக்கம்"},
      {FontKey::Tamil, "க்ஷேத்திரம்"},
      {FontKey::Tamil, "ஸ்ரீ"},
      {FontKey::Tamil, "கொண்டு"},
      {FontKey::Tamil, "பௌர்ணமி"},
      {FontKey::Malayalam, "മലയാളം"},
      {FontKey::Malayalam, "ക്ഷേത്രം"},
      {FontKey::Malayalam, "സ്ത്രീ"},
      {FontKey::Malayalam, "കൊണ്ടുപോകുക"},
      {FontKey::Malayalam, "ൻ്റെ"},
      {FontKey::Malayalam, "പ്രകൃതി"},
      {FontKey::Malayalam, "ന്‍"},
      {FontKey::Malayalam, "ഉൾക്കൊള്ളുക"},
      {FontKey::Devanagari, "नमस्ते"},
      {FontKey::Devanagari, "क्षत्रिय"},
      {FontKey::Devanagari, "हिंदी"},
      {FontKey::Devanagari, "श्रृंखला"},
      {FontKey::Bengali, "নমস্কার"},
      {FontKey::Bengali, "কৃষ্ণ"},
      {FontKey::Bengali, "ট্রেন"},
      {FontKey::Gurmukhi, "ਸ੍ਰੀ"},
      {FontKey::Gurmukhi, "ਪੰਜਾਬੀ"},
      {FontKey::Gurmukhi, "ਵਧੀਆ"},
      {FontKey::Gujarati, "નમસ્તે"},
      {FontKey::Gujarati, "ગુજરાતી"},
      {FontKey::Gujarati, "કૃષ્ણ"},
      {FontKey::Odia, "ନମସ୍କାର"},
      {FontKey::Odia, "ଓଡ଼ିଆ"},
      {FontKey::Odia, "ଚାଲନ୍ତୁ"},
      {FontKey::Telugu, "నమస్కారం"},
      {FontKey::Telugu, "స్త్రీ"},
      {FontKey::Telugu, "ప్రయాణం"},
      {FontKey::Kannada, "ಕನ್ನಡ"},
      {FontKey::Kannada, "ಸ್ತ್ರೀ"},
      {FontKey::Kannada, "ಕ್ಷ್ಮ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string font_path =
        std::string(FENNEL_FONT_DIR) + "/" + std::string(font_file_name(c.font));
    const auto expected = nlohmann::json::parse(run_hb_shape(font_path, c.word), nullptr, false);
    ASSERT_TRUE(expected.is_array() && !expected.empty()) << "hb-shape gave no glyphs";

    const auto word = shaper.word(c.word);
    ASSERT_EQ(word->fonts, std::vector<FontKey>{c.font});
    ASSERT_EQ(word->glyphs.size(), expected.size());
    const double scale = shaper.font(c.font).scale();
    double width = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Glyph& g = word->glyphs[i];
      EXPECT_EQ(g.font, c.font);
      EXPECT_EQ(g.gid, expected[i]["g"].get<std::uint32_t>()) << "glyph " << i;
      EXPECT_DOUBLE_EQ(g.advance, expected[i]["ax"].get<int>() * scale) << "glyph " << i;
      EXPECT_DOUBLE_EQ(g.dx, expected[i]["dx"].get<int>() * scale) << "glyph " << i;
      EXPECT_DOUBLE_EQ(g.dy, expected[i]["dy"].get<int>() * scale) << "glyph " << i;
      width += g.advance;
    }
    EXPECT_DOUBLE_EQ(word->width, width);
  }
}

TEST_F(ShaperTest, FontMetricsAreReadFromTheFiles) {
  struct Case {
    FontKey key;
    int upem, ascender, descender;
  };
  for (const Case& c :
       {Case{FontKey::Latin, 2048, 1600, -700}, Case{FontKey::Malayalam, 1000, 864, -383},
        Case{FontKey::Tamil, 1000, 870, -370}, Case{FontKey::Devanagari, 1000, 896, -408},
        Case{FontKey::Kannada, 1000, 809, -540}}) {
    const Font& font = shaper.font(c.key);
    EXPECT_EQ(font.upem(), c.upem);
    EXPECT_EQ(font.ascender(), c.ascender);
    EXPECT_EQ(font.descender(), c.descender);
    EXPECT_GT(font.bytes().size(), 10000u);
    const auto head = font.table("head");
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->size(), 54u);
    EXPECT_FALSE(font.table("zzzz").has_value());
    EXPECT_FALSE(font.table("toolong").has_value());
  }
  EXPECT_DOUBLE_EQ(shaper.space(), 7.1953125);
  const Glyph& a = shaper.word("A")->glyphs.at(0);
  EXPECT_EQ(shaper.font(FontKey::Latin).advance(a.gid), 1228);
}

TEST_F(ShaperTest, RunsFollowTheCharactersNotTheLanguage) {
  const FontKey L = FontKey::Latin, M = FontKey::Malayalam, T = FontKey::Tamil;
  struct Case {
    std::string text;
    std::vector<FontKey> fonts;        // of the word
    std::vector<FontKey> glyph_fonts;  // of each glyph, when the count is stable
  };
  const Case cases[] = {
      {"தமிழ்,", {T, L}, {}},
      {"൧2ம", {M, L, T}, {M, L, T}},
      {"ക\u200dക", {M}, {}},        // a joiner inside a run stays in it
      {"\u200dക", {L, M}, {L, M}},  // at the start of a word it is latin
      {"ழ\u200c,", {T, L}, {}},     // the joiner follows the Tamil before it
      {"नमस्ते", {FontKey::Devanagari}, {}},
      {"Anna's", {L}, {L, L, L, L, L, L}},
      {"ಕನ್ನಡ,", {FontKey::Kannada, L}, {}},
      {"שלום", {L}, {L, L, L, L}},
      {"é€", {L}, {L, L}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto word = shaper.word(c.text);
    EXPECT_EQ(word->fonts, c.fonts);
    if (!c.glyph_fonts.empty()) {
      std::vector<FontKey> glyph_fonts;
      for (const Glyph& g : word->glyphs) glyph_fonts.push_back(g.font);
      EXPECT_EQ(glyph_fonts, c.glyph_fonts);
    }
  }
  // The comma after Tamil is drawn in Courier Prime at 12 pt.
  const auto tamil = shaper.word("தமிழ்,");
  EXPECT_EQ(tamil->glyphs.back().font, FontKey::Latin);
  EXPECT_DOUBLE_EQ(tamil->glyphs.back().advance, 7.1953125);
  EXPECT_EQ(tamil->glyphs.back().cp, U',');
}

TEST_F(ShaperTest, CodePointsOnlyForGlyphsThatStandForOne) {
  const auto letter = shaper.word("ക");
  ASSERT_EQ(letter->glyphs.size(), 1u);
  EXPECT_EQ(letter->glyphs[0].cp, U'\u0D15');

  // ക്ഷ shapes into one conjunct glyph: no single code point to extract.
  const auto conjunct = shaper.word("ക്ഷ");
  ASSERT_EQ(conjunct->glyphs.size(), 1u);
  EXPECT_FALSE(conjunct->glyphs[0].cp.has_value());

  // The pre-base vowel sign of கொ makes two glyphs of one cluster: neither gets one.
  const auto ko = shaper.word("கொ");
  ASSERT_GE(ko->glyphs.size(), 2u);
  for (const Glyph& g : ko->glyphs) EXPECT_FALSE(g.cp.has_value());

  const auto latin = shaper.word("Hé");
  ASSERT_EQ(latin->glyphs.size(), 2u);
  EXPECT_EQ(latin->glyphs[0].cp, U'H');
  EXPECT_EQ(latin->glyphs[1].cp, U'é');
  EXPECT_DOUBLE_EQ(latin->width, 2 * 7.1953125);
}

TEST_F(ShaperTest, CacheAndMissingScripts) {
  EXPECT_EQ(shaper.word("ராமு").get(), shaper.word("ராமு").get());
  shaper.word("Hello");
  shaper.word("മലയാളം");
  EXPECT_TRUE(shaper.missing_scripts().empty());

  shaper.word("नमस्ते");
  shaper.word("ಕನ್ನಡ");
  EXPECT_TRUE(shaper.missing_scripts().empty());

  // Hebrew and Arabic have no font: one glyph box per character in Courier Prime, and the
  // script is remembered.
  const auto hebrew = shaper.word("שלום");
  EXPECT_EQ(hebrew->fonts, std::vector<FontKey>{FontKey::Latin});
  for (const Glyph& g : hebrew->glyphs) EXPECT_EQ(g.gid, 0u);
  shaper.word("مرحبا");
  shaper.word("שלום");
  EXPECT_EQ(shaper.missing_scripts(), (std::vector<std::string>{"Arabic", "Hebrew"}));
  EXPECT_EQ(engine->missing_scripts(), shaper.missing_scripts());
}

TEST_F(ShaperTest, ASubsetKeepsTheIdsAndAdvancesOfItsGlyphs) {
  for (FontKey key : {FontKey::Latin, FontKey::Tamil, FontKey::Kannada}) {
    SCOPED_TRACE(font_key_name(key));
    const Font& font = shaper.font(key);
    const std::string text = key == FontKey::Latin   ? "Anna"
                             : key == FontKey::Tamil ? "வணக்கம்"
                                                     : "ಕ್ಷ್ಮ";
    std::vector<std::uint32_t> glyphs;
    for (const Glyph& g : shaper.word(text)->glyphs) glyphs.push_back(g.gid);
    const std::string subset = font.subset(glyphs);
    ASSERT_FALSE(subset.empty());
    EXPECT_LT(subset.size(), font.bytes().size() / 4);
    const std::optional<Font> loaded = Font::load(key, subset);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->upem(), font.upem());
    for (std::uint32_t gid : glyphs) EXPECT_EQ(loaded->advance(gid), font.advance(gid)) << gid;
    EXPECT_FALSE(loaded->table("GSUB").has_value());
    // The shaped ids stay valid: every id up to the last one used still has its slot,
    // while the outlines are those of the used glyphs only.
    const std::string maxp = loaded->table("maxp").value_or("");
    ASSERT_GE(maxp.size(), 6u);
    const unsigned count =
        static_cast<unsigned char>(maxp[4]) << 8 | static_cast<unsigned char>(maxp[5]);
    EXPECT_GT(count, *std::max_element(glyphs.begin(), glyphs.end()));
    EXPECT_LT(loaded->table("glyf").value_or("").size(),
              font.table("glyf").value_or("").size() / 10);
  }
}

TEST(FontLoading, AFontThatCannotBeLoadedNamesItsFile) {
  const std::string folder = FENNEL_FONT_DIR;
  const auto without_tamil = [folder](std::string_view name) -> std::optional<std::string> {
    if (name == "NotoSansTamil-Regular.ttf") return std::nullopt;
    return font_folder_loader(folder)(name);
  };
  Result<std::unique_ptr<Engine>> missing = create_engine(without_tamil);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "could not load NotoSansTamil-Regular.ttf");

  const auto garbage = [](std::string_view) -> std::optional<std::string> { return "not a font"; };
  EXPECT_EQ(create_engine(garbage).error(), "could not load CourierPrime-Regular.ttf");
}

}  // namespace
}  // namespace fennel
