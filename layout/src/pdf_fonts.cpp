/*
 * Derives the numbers an embedded font's PDF objects need from the font's own tables: descriptor
 * metrics and underline placement, with fixed fallbacks when a table is missing or too short, the
 * /W width array and the /ToUnicode CMap. Table fields are read as big-endian signed 16-bit values
 * straight from the table bytes and scaled from font units to 1000 per em. The width array and the
 * CMap both walk GlyphUsage's ascending glyph ids, so their entries come out in the same order.
 */
#include "pdf_fonts.h"

#include <cmath>
#include <cstdint>

#include "pdf_syntax.h"

namespace fennel {
namespace {

// Halves round toward positive infinity: 2.5 gives 3 but -2.5 gives -2, unlike std::round.
int round_half_up(double value) {
  return static_cast<int>(std::floor(value + 0.5));
}

// Each byte is cast to unsigned before the shift so a high byte is not sign-extended; the sign
// comes only from the final int16 cast. Every caller checks the table length first.
int read_int16(const std::string& table, std::size_t offset) {
  auto hi = static_cast<std::uint8_t>(table[offset]);
  auto lo = static_cast<std::uint8_t>(table[offset + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(hi << 8 | lo));
}

constexpr std::size_t kMappingsPerGroup = 100;

}  // namespace

FontMetrics font_metrics(const Font& font) {
  // Font units to glyph space: with 2048 units per em, a value of 1229 becomes 1229 × 1000 / 2048
  // ≈ 600.1, stored as 600.
  double s = 1000.0 / font.upem();
  FontMetrics m;
  auto head = font.table("head");
  if (head && head->size() >= 44) {
    for (std::size_t i = 0; i < 4; ++i)
      m.bbox[i] = round_half_up(read_int16(*head, 36 + 2 * i) * s);
  } else {
    m.bbox = {0, -300, 1000, 1000};
  }
  m.ascent = round_half_up(font.ascender() * s);
  m.descent = round_half_up(font.descender() * s);
  auto os2 = font.table("OS/2");
  // Without an OS/2 table of at least 90 bytes, the cap height is taken as 80% of the scaled
  // ascent.
  m.cap_height = os2 && os2->size() >= 90 ? round_half_up(read_int16(*os2, 88) * s)
                                          : round_half_up(font.ascender() * s * 0.8);
  // A 16.16 fixed-point number: whole degrees, then sixty-five-thousandths.
  auto post = font.table("post");
  if (post && post->size() >= 8) {
    // The whole part is signed and the fraction unsigned, so -12.5 is stored as -13 and 32768,
    // giving -13 + 0.5.
    m.italic_angle =
        read_int16(*post, 4) + static_cast<std::uint16_t>(read_int16(*post, 6)) / 65536.0;
  }
  return m;
}

UnderlineMetrics underline_metrics(const Font& font) {
  auto post = font.table("post");
  // Without a usable post table, the rule sits a tenth of the size below the baseline and is a
  // twentieth of the size thick.
  if (!post || post->size() < 12) return {-0.1 * font.size(), 0.05 * font.size()};
  return {read_int16(*post, 8) * font.scale(), read_int16(*post, 10) * font.scale()};
}

std::string glyph_widths(const Font& font, const GlyphUsage& usage) {
  double s = 1000.0 / font.upem();
  std::string out = "[";
  bool first = true;
  // Each glyph gets its own one-element array: ids 3 and 17 with advances of 600 and 512.5 give
  // "[3 [600] 17 [512.5]]".
  for (std::uint32_t gid : usage.glyphs()) {
    if (!first) out += ' ';
    first = false;
    out += std::to_string(gid);
    out += " [";
    append_pdf_number(out, font.advance(gid) * s);
    out += ']';
  }
  out += ']';
  return out;
}

std::string to_unicode_map(const GlyphUsage& usage) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n"
      "12 dict begin\n"
      "begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n"
      "/CMapType 2 def\n"
      "1 begincodespacerange\n"
      "<0000> <FFFF>\n"
      "endcodespacerange\n";
  std::vector<std::pair<std::uint32_t, char32_t>> mappings;
  for (std::uint32_t gid : usage.glyphs()) {
    if (auto cp = usage.code_point(gid)) mappings.emplace_back(gid, *cp);
  }
  // Entries are written in bfchar blocks of at most kMappingsPerGroup, so 250 mappings give blocks
  // of 100, 100 and 50; with no mappings, no block is written.
  for (std::size_t start = 0; start < mappings.size(); start += kMappingsPerGroup) {
    std::size_t end = std::min(mappings.size(), start + kMappingsPerGroup);
    out += std::to_string(end - start);
    out += " beginbfchar\n";
    for (std::size_t i = start; i < end; ++i) {
      append_pdf_glyph(out, mappings[i].first);
      out += " <";
      append_utf16_hex(out, mappings[i].second);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out +=
      "endcmap\n"
      "CMapName currentdict /CMap defineresource pop\n"
      "end\n"
      "end";
  return out;
}

}  // namespace fennel
