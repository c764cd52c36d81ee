// Every carried face, described once: the engine loads, names and sizes its fonts from this
// table, and the build writes the page's font table and its @font-face rules from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fennel {

// The carried fonts, in the fixed order every consumer uses: latin, Malayalam, Tamil, then
// the fonts loaded only when a script needs them.
enum class FontKey : std::uint8_t {
  Latin,
  Malayalam,
  Tamil,
  Devanagari,
  Bengali,
  Gurmukhi,
  Gujarati,
  Odia,
  Telugu,
  Kannada,
  // Courier Prime's other faces, for emphasis marks in the text.
  LatinItalic,
  LatinBold,
  LatinBoldItalic,
};
inline constexpr std::size_t kFontCount = 13;
inline constexpr FontKey kFontKeys[kFontCount] = {
    FontKey::Latin,          FontKey::Malayalam, FontKey::Tamil,       FontKey::Devanagari,
    FontKey::Bengali,        FontKey::Gurmukhi,  FontKey::Gujarati,    FontKey::Odia,
    FontKey::Telugu,         FontKey::Kannada,   FontKey::LatinItalic, FontKey::LatinBold,
    FontKey::LatinBoldItalic};

struct FontFace {
  FontKey key;
  std::string_view name;      // "ml": the key the page and the layout JSON use
  std::string_view file;      // NotoSansMalayalam-Regular.ttf, as the build copies it
  std::string_view pdf_name;  // "NotoSansMalayalam"
  double size;                // points
  bool loaded_on_demand;      // false: loaded when an engine is made
  std::string_view script;    // "Malayalam", as the missing-scripts message names it
  // The block of code points the face draws (both zero for the Latin faces, which draw what
  // no other face claims).
  char32_t first;
  char32_t last;
  // The screen draws the joiners (U+200C, U+200D) from this face: Malayalam's chillu letters
  // are written with them. One face only, so a joiner never fetches a second script's font.
  bool draws_joiners = false;
};

// In FontKey order.
inline constexpr FontFace kFontFaces[kFontCount] = {
    {FontKey::Latin, "latin", "CourierPrime-Regular.ttf", "CourierPrime", 12, false, "Latin", 0, 0},
    {FontKey::Malayalam, "ml", "NotoSansMalayalam-Regular.ttf", "NotoSansMalayalam", 11, false,
     "Malayalam", 0x0D00, 0x0D7F, true},
    {FontKey::Tamil, "ta", "NotoSansTamil-Regular.ttf", "NotoSansTamil", 11, false, "Tamil", 0x0B80,
     0x0BFF},
    {FontKey::Devanagari, "hi", "NotoSansDevanagari-Regular.ttf", "NotoSansDevanagari", 11, true,
     "Devanagari", 0x0900, 0x097F},
    {FontKey::Bengali, "bn", "NotoSansBengali-Regular.ttf", "NotoSansBengali", 11, true, "Bengali",
     0x0980, 0x09FF},
    {FontKey::Gurmukhi, "pa", "NotoSansGurmukhi-Regular.ttf", "NotoSansGurmukhi", 11, true,
     "Gurmukhi", 0x0A00, 0x0A7F},
    {FontKey::Gujarati, "gu", "NotoSansGujarati-Regular.ttf", "NotoSansGujarati", 11, true,
     "Gujarati", 0x0A80, 0x0AFF},
    {FontKey::Odia, "or", "NotoSansOriya-Regular.ttf", "NotoSansOriya", 11, true, "Odia", 0x0B00,
     0x0B7F},
    {FontKey::Telugu, "te", "NotoSansTelugu-Regular.ttf", "NotoSansTelugu", 11, true, "Telugu",
     0x0C00, 0x0C7F},
    {FontKey::Kannada, "kn", "NotoSansKannada-Regular.ttf", "NotoSansKannada", 11, true, "Kannada",
     0x0C80, 0x0CFF},
    {FontKey::LatinItalic, "latin-italic", "CourierPrime-Italic.ttf", "CourierPrime-Italic", 12,
     true, "Latin", 0, 0},
    {FontKey::LatinBold, "latin-bold", "CourierPrime-Bold.ttf", "CourierPrime-Bold", 12, true,
     "Latin", 0, 0},
    {FontKey::LatinBoldItalic, "latin-bold-italic", "CourierPrime-BoldItalic.ttf",
     "CourierPrime-BoldItalic", 12, true, "Latin", 0, 0},
};

constexpr bool font_faces_in_key_order() {
  for (std::size_t i = 0; i < kFontCount; ++i) {
    if (kFontFaces[i].key != kFontKeys[i]) return false;
  }
  return true;
}
static_assert(font_faces_in_key_order());

}  // namespace fennel
