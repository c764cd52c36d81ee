// What the PDF says about an embedded font: descriptor metrics, glyph widths and the
// text-extraction map. Internal to the PDF writer.
#pragma once

#include <array>
#include <string>

#include "fennel/shaper.h"
#include "glyph_usage.h"

namespace fennel {

// In PDF glyph space (1000 units per em), rounded to integers.
struct FontMetrics {
  std::array<int, 4> bbox{};  // xMin yMin xMax yMax
  int ascent = 0;
  int descent = 0;  // negative
  int cap_height = 0;
  // Degrees counter-clockwise from the vertical, from the 'post' table: negative for a
  // face that leans right, 0 for an upright one.
  double italic_angle = 0;
  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};
FontMetrics font_metrics(const Font& font);

// Where a font's underline lies, in points at its size, from its 'post' table.
struct UnderlineMetrics {
  double position;  // top of the rule relative to the baseline: negative is below
  double thickness;
};
UnderlineMetrics underline_metrics(const Font& font);

// The /W array: each used glyph id with its nominal advance, ascending.
std::string glyph_widths(const Font& font, const GlyphUsage& usage);

// The /ToUnicode CMap text for the glyphs that carry a code point.
std::string to_unicode_map(const GlyphUsage& usage);

}  // namespace fennel
