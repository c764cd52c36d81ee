// Fonts and shaping: splits a word into script runs, gives each run the font that
// carries its script, and shapes it. HarfBuzz stays behind this header.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fennel {

// The carried fonts, in the fixed order every consumer uses: latin, Malayalam, Tamil, then
// the fonts loaded only when a script needs them. The table behind these functions is
// the one place a face is described.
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

// "latin", "ml", "ta", "hi", "bn", "pa", "gu", "or", "te", "kn", "latin-italic",
// "latin-bold", "latin-bold-italic".
std::string_view font_key_name(FontKey key);
std::optional<FontKey> font_key_from_name(std::string_view name);
// "CourierPrime-Regular.ttf", "NotoSansMalayalam-Regular.ttf", ...
std::string_view font_file_name(FontKey key);
std::optional<FontKey> font_key_from_file(std::string_view file_name);
// "CourierPrime", "NotoSansMalayalam", ...: the name the PDF gives the font.
std::string_view font_pdf_name(FontKey key);
// 12 for latin, 11 for the Indic fonts.
double font_size(FontKey key);
// The fonts an engine cannot do without (latin, Malayalam, Tamil) are loaded when it is
// made; the others when a text first needs them, so a script that never uses their
// scripts never reads their files.
bool font_loaded_on_demand(FontKey key);
// The script a font carries, as the missing-scripts message names it ("Devanagari").
std::string_view font_script_name(FontKey key);
// Whether the font is a face of the Latin font: it keeps the Latin line box and draws
// text that copies out as it stands.
bool font_is_latin(FontKey key);
// The face of the Latin font for a style (kStyleItalic, kStyleBold bits).
FontKey latin_face(std::uint8_t style);

// One glyph as HarfBuzz returns it, in font units. `cluster` counts UTF-16 code units.
struct ShapedGlyph {
  std::uint32_t gid = 0;
  std::uint32_t cluster = 0;
  std::int32_t x_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
};

// A loaded font file. Copies share the same HarfBuzz face and font.
class Font {
 public:
  // Nothing when the bytes hold no usable font (no glyphs, no units per em).
  static std::optional<Font> load(FontKey key, std::string bytes);

  FontKey key() const { return key_; }
  // The whole file as loaded; the PDF embeds it unchanged.
  const std::string& bytes() const;
  int upem() const { return upem_; }
  int ascender() const { return ascender_; }    // font units
  int descender() const { return descender_; }  // font units, negative
  double size() const { return font_size(key_); }
  double scale() const { return size() / upem_; }  // font units to points

  // Nominal horizontal advance in font units.
  std::int32_t advance(std::uint32_t gid) const;
  // Raw bytes of a table ("head", "OS/2"), or nothing when the font has no such table.
  std::optional<std::string> table(std::string_view tag) const;
  // Shapes a run of text with direction, script and language guessed from it.
  std::vector<ShapedGlyph> shape(std::u16string_view text) const;
  // A font file with only these glyphs (and the ones they are built from) drawn, every
  // glyph keeping its id; without hinting and without the tables only shaping reads.
  // Empty when the subsetter fails.
  std::string subset(const std::vector<std::uint32_t>& glyphs) const;

 private:
  struct Impl;
  Font(FontKey key, std::shared_ptr<const Impl> impl);

  FontKey key_ = FontKey::Latin;
  std::shared_ptr<const Impl> impl_;
  int upem_ = 0;
  int ascender_ = 0;
  int descender_ = 0;
};

// A glyph as layout and the PDF use it: points, `dy` positive upward.
struct Glyph {
  FontKey font = FontKey::Latin;
  std::uint32_t gid = 0;
  double advance = 0;
  double dx = 0;
  double dy = 0;
  // The single code point the glyph stands for, when it stands for exactly one.
  std::optional<char32_t> cp;
};

struct Word {
  std::string text;
  std::vector<Glyph> glyphs;   // shaped order across all runs
  double width = 0;            // sum of the glyph advances
  std::vector<FontKey> fonts;  // the fonts of its runs, each once, in order of first use
  // Underlined stretches, from and to, in points from the word's start.
  std::vector<std::pair<double, double>> underlines;
};

// The class of one code point: the font that carries its script, and the script's name
// for the message about scripts drawn as empty boxes (empty for Latin and the rest).
struct ScriptClass {
  FontKey font = FontKey::Latin;
  std::string_view script;  // "Devanagari", "Hebrew", ...; with font Latin: no font carries it
};
// Joiners (U+200C, U+200D) are not decided here: they take the class before them.
ScriptClass classify_code_point(char32_t c);

class Shaper {
 public:
  // The fonts made at creation (latin, Malayalam and Tamil at least); the others are
  // added later with add_font.
  explicit Shaper(std::vector<Font> fonts);
  // Moved, never copied: the cache's keys view the bytes its entries hold.
  Shaper(const Shaper&) = delete;
  Shaper& operator=(const Shaper&) = delete;
  Shaper(Shaper&&) noexcept = default;
  Shaper& operator=(Shaper&&) noexcept = default;

  // Only for a loaded font: the fonts of a word's glyphs always are.
  const Font& font(FontKey key) const { return *fonts_[static_cast<std::size_t>(key)]; }
  bool has_font(FontKey key) const { return fonts_[static_cast<std::size_t>(key)].has_value(); }
  // Whether the font was asked for: loaded, or known to be unavailable.
  bool decided(FontKey key) const { return state_[static_cast<std::size_t>(key)] != State::Open; }
  // A font that could not be had (nothing) leaves its script drawn as empty boxes and
  // named by missing_scripts(). The first decision for a key stands.
  void add_font(FontKey key, std::optional<Font> font);
  // The on-demand fonts that `text` needs and that have not been decided yet.
  std::vector<FontKey> fonts_wanted(std::string_view text) const;
  // Whether some on-demand font has not been decided yet.
  bool fonts_open() const;

  // The word record of one space-free piece of text. Shaped once, then served from the
  // cache: the same text always yields the same record for as long as the shaper lives.
  // A word is shaped with the fonts decided at the time; callers decide the fonts of a
  // text before shaping its words.
  std::shared_ptr<const Word> word(std::string_view text);
  // The same for a piece whose bytes carry emphasis styles (one per byte). A face that is
  // not loaded leaves its text in the regular face.
  std::shared_ptr<const Word> word(std::string_view text, std::span<const std::uint8_t> styles);
  // Width of the word made of one space.
  double space() const { return space_; }
  // Names of the scripts met that no carried font covers, ascending.
  std::vector<std::string> missing_scripts() const;

 private:
  enum class State : std::uint8_t { Open, Loaded, Unavailable };
  // The cache's keys are views of the text each word record holds, and a styled piece's key
  // also carries its styles; a lookup hashes the caller's own bytes, so finding a word
  // copies nothing.
  struct Key {
    std::string_view text;
    std::span<const std::uint8_t> styles;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const;
  };
  struct Entry {
    std::shared_ptr<const Word> word;
    // The styles the key views (a moved vector keeps its bytes where they are); empty for
    // a plain piece.
    std::vector<std::uint8_t> styles;
  };
  std::shared_ptr<const Word> cached_word(std::string_view text,
                                          std::span<const std::uint8_t> styles);
  std::shared_ptr<const Word> shape_word(std::string_view text,
                                         std::span<const std::uint8_t> styles = {});

  std::array<std::optional<Font>, kFontCount> fonts_;
  std::array<State, kFontCount> state_{};
  std::unordered_map<Key, Entry, KeyHash, KeyEqual> cache_;
  std::set<std::string, std::less<>> missing_;
  double space_ = 0;
};

}  // namespace fennel
