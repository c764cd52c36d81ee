/*
 * Wraps HarfBuzz for layout: a Font shares one Impl holding the file bytes, HarfBuzz handles and
 * every glyph's advance, and offers raw tables, shaping and subsetting; free functions map font
 * keys to the static face table and classify code points by script. A Shaper keeps one slot per
 * key that add_font moves once from Open to Loaded or Unavailable, and fonts_wanted lists the
 * undecided faces a text needs. shape_word splits a word into runs by face and underline, shapes
 * them, attaches code points to glyphs and records scripts that fell back to Latin; cached_word
 * memoizes words by text and styles.
 */
#include "fennel/shaper.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "fennel/marks.h"
#include "fennel/text.h"

namespace fennel {

namespace {

// Indexes the face table by the key's integer value, so kFontFaces must list its faces in FontKey
// order.
const FontFace& info(FontKey key) {
  return kFontFaces[static_cast<std::size_t>(key)];
}

// Scripts whose letters no carried face draws: text in them is reported missing.
struct UncarriedRange {
  char32_t first;
  char32_t last;
  std::string_view script;
};
// Code points in these ranges classify as Latin but keep their script name, so shape_word reports
// that script as missing.
constexpr UncarriedRange kUncarried[] = {{0x0590, 0x05FF, "Hebrew"}, {0x0600, 0x06FF, "Arabic"}};

bool is_joiner(char32_t c) {
  return c == 0x200C || c == 0x200D;
}

void append_utf16(std::u16string& out, char32_t c) {
  const Utf16Units units = utf16_units(c);
  out.append(units.unit, static_cast<std::size_t>(units.count));
}

// The single code point a stretch of UTF-16 text holds, if it holds exactly one.
std::optional<char32_t> single_code_point(std::u16string_view s) {
  // One UTF-16 unit that is not a surrogate, or a high-then-low surrogate pair, is a single code
  // point; a lone surrogate or longer text gives nullopt.
  if (s.size() == 1 && !is_surrogate(s[0])) return s[0];
  if (s.size() == 2 && is_high_surrogate(s[0]) && is_low_surrogate(s[1])) {
    return from_surrogates(s[0], s[1]);
  }
  return std::nullopt;
}

}  // namespace

std::string_view font_key_name(FontKey key) {
  return info(key).name;
}
std::string_view font_file_name(FontKey key) {
  return info(key).file;
}
std::string_view font_pdf_name(FontKey key) {
  return info(key).pdf_name;
}
double font_size(FontKey key) {
  return info(key).size;
}

bool font_loaded_on_demand(FontKey key) {
  return info(key).loaded_on_demand;
}
std::string_view font_script_name(FontKey key) {
  return info(key).script;
}

bool font_is_latin(FontKey key) {
  return key == FontKey::Latin || key == FontKey::LatinItalic || key == FontKey::LatinBold ||
         key == FontKey::LatinBoldItalic;
}

FontKey latin_face(std::uint8_t style) {
  const bool italic = (style & kStyleItalic) != 0;
  const bool bold = (style & kStyleBold) != 0;
  // Bold with italic is checked first; style bits other than bold and italic, such as underline,
  // do not change the face.
  if (italic && bold) return FontKey::LatinBoldItalic;
  if (bold) return FontKey::LatinBold;
  if (italic) return FontKey::LatinItalic;
  return FontKey::Latin;
}

std::optional<FontKey> font_key_from_name(std::string_view name) {
  for (FontKey key : kFontKeys) {
    if (font_key_name(key) == name) return key;
  }
  return std::nullopt;
}

std::optional<FontKey> font_key_from_file(std::string_view file_name) {
  for (FontKey key : kFontKeys) {
    if (font_file_name(key) == file_name) return key;
  }
  return std::nullopt;
}

ScriptClass classify_code_point(char32_t c) {
  // Code points below U+0250 skip the search and get the default class. Otherwise the first face
  // whose range holds c wins; a face with first == 0 is never matched by range.
  if (c < 0x0250) return {};
  for (const FontFace& face : kFontFaces) {
    if (face.first != 0 && c >= face.first && c <= face.last) return {face.key, face.script};
  }
  for (const UncarriedRange& range : kUncarried) {
    if (c >= range.first && c <= range.last) return {FontKey::Latin, range.script};
  }
  return {};
}

struct Font::Impl {
  std::string bytes;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  // Every glyph's nominal advance, read once: the PDF asks for one per glyph it draws.
  std::vector<std::int32_t> advances;

  Impl() = default;
  // Copying is deleted because the destructor frees the HarfBuzz handles; Font copies share one
  // Impl through the shared pointer instead.
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
};

Font::Font(FontKey key, std::shared_ptr<const Impl> impl) : key_(key), impl_(std::move(impl)) {}

std::optional<Font> Font::load(FontKey key, std::string bytes) {
  auto impl = std::make_shared<Impl>();
  impl->bytes = std::move(bytes);
  // The blob reads the record's own copy of the bytes, which lives as long as the face.
  impl->blob = hb_blob_create(impl->bytes.data(), static_cast<unsigned>(impl->bytes.size()),
                              HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  impl->face = hb_face_create(impl->blob, 0);
  const unsigned upem = hb_face_get_upem(impl->face);
  // On rejection, the Impl and its handles are freed when impl goes out of scope.
  if (hb_face_get_glyph_count(impl->face) == 0 || upem == 0) return std::nullopt;
  impl->font = hb_font_create(impl->face);
  const unsigned glyph_count = hb_face_get_glyph_count(impl->face);
  std::vector<hb_codepoint_t> ids(glyph_count);
  for (unsigned gid = 0; gid < glyph_count; ++gid) ids[gid] = gid;
  impl->advances.resize(glyph_count);
  // All advances come from one batched call over the ids 0 to glyph_count - 1, with the strides
  // giving each array's element size.
  hb_font_get_glyph_h_advances(impl->font, glyph_count, ids.data(), sizeof(hb_codepoint_t),
                               impl->advances.data(), sizeof(std::int32_t));
  hb_font_extents_t extents{};
  hb_font_get_h_extents(impl->font, &extents);

  Font font(key, impl);
  font.upem_ = static_cast<int>(upem);
  font.ascender_ = extents.ascender;
  font.descender_ = extents.descender;
  return font;
}

const std::string& Font::bytes() const {
  return impl_->bytes;
}

std::int32_t Font::advance(std::uint32_t gid) const {
  if (gid < impl_->advances.size()) return impl_->advances[gid];
  // Ids past the cached range fall back to a single HarfBuzz query.
  return hb_font_get_glyph_h_advance(impl_->font, gid);
}

std::optional<std::string> Font::table(std::string_view tag) const {
  // A tag of any length but four, a missing table or an empty one all yield nullopt; a found table
  // is copied, so the result does not depend on the face.
  if (tag.size() != 4) return std::nullopt;
  hb_blob_t* blob = hb_face_reference_table(impl_->face, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::optional<std::string> result;
  if (length > 0) result.emplace(data, length);
  hb_blob_destroy(blob);
  return result;
}

std::vector<ShapedGlyph> Font::shape(std::u16string_view text) const {
  hb_buffer_t* buffer = hb_buffer_create();
  const auto length = static_cast<int>(text.size());
  // The whole text is both the item and its context, so shaping sees nothing beyond it; direction,
  // script and language are then guessed from it.
  hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(text.data()), length, 0,
                      length);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(impl_->font, buffer, nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  // Cluster values are offsets into the UTF-16 text, which shape_word uses to find each glyph's
  // source; advances and offsets are left unscaled here.
  std::vector<ShapedGlyph> glyphs(count);
  for (unsigned i = 0; i < count; ++i) {
    glyphs[i] = {infos[i].codepoint, infos[i].cluster, positions[i].x_advance,
                 positions[i].x_offset, positions[i].y_offset};
  }
  hb_buffer_destroy(buffer);
  return glyphs;
}

std::string Font::subset(const std::vector<std::uint32_t>& glyphs) const {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  // Any failure, in creating the input or in subsetting, returns an empty string.
  if (input == nullptr) return {};
  hb_set_t* glyph_set = hb_subset_input_glyph_set(input);
  for (std::uint32_t gid : glyphs) hb_set_add(glyph_set, gid);
  // The PDF names glyphs by id, so ids stay as they are; a viewer neither shapes nor
  // hints, so neither the shaping tables nor the instructions travel.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                       HB_TAG('G', 'D', 'E', 'F'), HB_TAG('B', 'A', 'S', 'E')}) {
    hb_set_add(drop, tag);
  }
  hb_face_t* face = hb_subset_or_fail(impl_->face, input);
  hb_subset_input_destroy(input);
  if (face == nullptr) return {};
  hb_blob_t* blob = hb_face_reference_blob(face);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::string result(data == nullptr ? 0 : length, '\0');
  if (length > 0 && data != nullptr) std::memcpy(result.data(), data, length);
  hb_blob_destroy(blob);
  hb_face_destroy(face);
  return result;
}

Shaper::Shaper(std::vector<Font> fonts) {
  for (Font& font : fonts) {
    const FontKey key = font.key();
    add_font(key, std::move(font));
  }
  // Shaping a space once the fonts are added sets space_ and puts the first entry in the cache.
  space_ = word(" ")->width;
}

void Shaper::add_font(FontKey key, std::optional<Font> font) {
  const auto i = static_cast<std::size_t>(key);
  // A key is decided once: later calls for a Loaded or Unavailable key are ignored, and a nullopt
  // font marks the key Unavailable.
  if (state_[i] != State::Open) return;
  state_[i] = font ? State::Loaded : State::Unavailable;
  fonts_[i] = std::move(font);
}

bool Shaper::fonts_open() const {
  return std::find(state_.begin(), state_.end(), State::Open) != state_.end();
}

// Only undecided keys are returned, each at most once: emphasis faces first, then on-demand faces
// in the order their letters appear.
std::vector<FontKey> Shaper::fonts_wanted(std::string_view text) const {
  std::vector<FontKey> wanted;
  // A star may open emphasis; the faces are small beside the pages that use them, so all
  // three come at once rather than after the marks are read.
  if (text.find('*') != std::string_view::npos) {
    for (FontKey key : {FontKey::LatinItalic, FontKey::LatinBold, FontKey::LatinBoldItalic}) {
      if (!decided(key)) wanted.push_back(key);
    }
  }
  // Every on-demand script lies within U+0900-U+0B7F or U+0C00-U+0CFF, which UTF-8 writes
  // as E0 A4-AD or E0 B0-B3 and two more bytes: a text without such a pair (English,
  // Tamil, Malayalam) is passed over in one plain pass, as the editor's layouts need.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (bytes[i] != 0xE0) continue;
    const unsigned char second = bytes[i + 1];
    if (!((second >= 0xA4 && second <= 0xAD) || (second >= 0xB0 && second <= 0xB3))) continue;
    std::size_t pos = i;
    const ScriptClass cls = classify_code_point(next_code_point(text, pos));
    // The code point is decoded from offset i; only a class whose face is loaded on demand is
    // wanted.
    if (font_loaded_on_demand(cls.font) && !decided(cls.font) &&
        std::find(wanted.begin(), wanted.end(), cls.font) == wanted.end()) {
      wanted.push_back(cls.font);
    }
  }
  return wanted;
}

std::size_t Shaper::KeyHash::operator()(const Key& key) const {
  const std::size_t text = std::hash<std::string_view>{}(key.text);
  // With no styles the hash is the text's alone.
  if (key.styles.empty()) return text;
  const std::string_view styles(reinterpret_cast<const char*>(key.styles.data()),
                                key.styles.size());
  return text ^
         (std::hash<std::string_view>{}(styles) + 0x9e3779b97f4a7c15u + (text << 6) + (text >> 2));
}

bool Shaper::KeyEqual::operator()(const Key& a, const Key& b) const {
  // Styles compare byte for byte, so a word with no styles and the same word with explicit plain
  // styles are cached separately.
  return a.text == b.text &&
         std::equal(a.styles.begin(), a.styles.end(), b.styles.begin(), b.styles.end());
}

std::shared_ptr<const Word> Shaper::cached_word(std::string_view text,
                                                std::span<const std::uint8_t> styles) {
  if (auto found = cache_.find(Key{text, styles}); found != cache_.end()) {
    return found->second.word;
  }
  Entry entry{shape_word(text, styles), {styles.begin(), styles.end()}};
  // The stored key views the Word's own text and the entry's copy of the styles, never the
  // caller's buffers, which need not outlive the call.
  const Key key{entry.word->text, entry.styles};
  std::shared_ptr<const Word> word = entry.word;
  cache_.emplace(key, std::move(entry));
  return word;
}

std::shared_ptr<const Word> Shaper::word(std::string_view text) {
  return cached_word(text, {});
}

std::shared_ptr<const Word> Shaper::word(std::string_view text,
                                         std::span<const std::uint8_t> styles) {
  return cached_word(text, styles);
}

std::vector<std::string> Shaper::missing_scripts() const {
  return {missing_.begin(), missing_.end()};
}

std::shared_ptr<const Word> Shaper::shape_word(std::string_view text,
                                               std::span<const std::uint8_t> styles) {
  auto word = std::make_shared<Word>();
  word->text = std::string(text);

  struct Run {
    FontKey font;
    std::u16string text;
    bool underline = false;
  };
  std::vector<Run> runs;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The style is read at the code point's first byte, before next_code_point advances pos, so a
    // non-empty styles span is indexed by UTF-8 byte offset.
    const std::uint8_t style = styles.empty() ? 0 : styles[pos];
    const char32_t c = next_code_point(text, pos);
    FontKey font = FontKey::Latin;
    if (is_joiner(c)) {
      // A joiner keeps the previous run's face so it does not split the run; at the start of a
      // word it takes Latin.
      if (!runs.empty()) font = runs.back().font;
    } else {
      const ScriptClass cls = classify_code_point(c);
      font = has_font(cls.font) ? cls.font : FontKey::Latin;
      // A script is recorded when its face is not loaded or it has no face, as with the uncarried
      // ranges; a class with no script name is not recorded.
      if ((font == FontKey::Latin && !cls.script.empty()) && !missing_.contains(cls.script)) {
        missing_.emplace(cls.script);
      }
      // Only the Latin font has emphasis faces; other scripts keep their one face.
      if (font == FontKey::Latin && has_font(latin_face(style))) font = latin_face(style);
    }
    const bool underline = (style & kStyleUnderline) != 0;
    // A new run starts whenever the face or the underline changes: "ab" with only b underlined
    // gives two runs in one face.
    if (runs.empty() || runs.back().font != font || runs.back().underline != underline) {
      runs.push_back({font, {}, underline});
    }
    append_utf16(runs.back().text, c);
  }

  // Counted afresh for each run; the map is ordered by cluster, so the next entry marks where a
  // cluster's text ends even when glyphs come out right to left.
  std::map<std::uint32_t, int> glyphs_per_cluster;
  for (const Run& run : runs) {
    const double run_start = word->width;
    const Font& f = font(run.font);
    if (std::find(word->fonts.begin(), word->fonts.end(), run.font) == word->fonts.end()) {
      word->fonts.push_back(run.font);
    }
    const double scale = f.scale();
    const std::vector<ShapedGlyph> shaped = f.shape(run.text);

    glyphs_per_cluster.clear();
    for (const ShapedGlyph& g : shaped) ++glyphs_per_cluster[g.cluster];

    for (const ShapedGlyph& g : shaped) {
      Glyph glyph{run.font,           g.gid,       g.x_advance * scale, g.x_offset * scale,
                  g.y_offset * scale, std::nullopt};
      const auto cluster = glyphs_per_cluster.find(g.cluster);
      // Only a glyph alone in its cluster whose text is exactly one code point gets one: an f-i
      // ligature spans two units and gets none, and a base and mark shaped into two glyphs of one
      // cluster both get none.
      if (cluster->second == 1) {
        const auto next = std::next(cluster);
        const std::size_t end = next == glyphs_per_cluster.end() ? run.text.size() : next->first;
        if (g.cluster < end) {
          glyph.cp =
              single_code_point(std::u16string_view(run.text).substr(g.cluster, end - g.cluster));
        }
      }
      word->width += glyph.advance;
      word->glyphs.push_back(glyph);
    }
    if (run.underline) {
      // Touching underlined runs merge: a run from 0 to 20 then one from 20 to 35 widens the span
      // to (0, 35) instead of adding a second.
      if (!word->underlines.empty() && word->underlines.back().second == run_start) {
        word->underlines.back().second = word->width;
      } else {
        word->underlines.emplace_back(run_start, word->width);
      }
    }
  }
  return word;
}

}  // namespace fennel
