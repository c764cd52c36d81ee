// Page content streams: the drawing text of laid-out lines, and the record of which
// glyphs each font drew (the font objects are written from it afterwards).
// Internal to the PDF writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fennel/engine.h"
#include "fennel/shaper.h"

namespace fennel {

// The glyphs one font drew, and the first code point seen for each of them.
class GlyphUsage {
 public:
  void record(std::uint32_t gid, const std::optional<char32_t>& cp);
  bool empty() const { return count_ == 0; }
  // Ascending glyph ids.
  std::vector<std::uint32_t> glyphs() const;
  // The code point recorded for a used glyph, if any.
  std::optional<char32_t> code_point(std::uint32_t gid) const;

 private:
  static constexpr char32_t kNone = 0xFFFFFFFF;
  std::vector<bool> used_;
  std::vector<char32_t> cp_;
  std::size_t count_ = 0;
};

using FontUsage = std::array<GlyphUsage, kFontCount>;

// Draws every line of a page into its content text ("BT", the lines, "ET"), recording the
// glyphs used. `space` is the glyph drawn between words; the page's height turns the
// layout's downward y into the PDF's upward one.
std::string page_content(const Page& page, double page_height, const Shaper& shaper,
                         const Glyph& space, FontUsage& usage);
// The same, appended to `out`.
void append_page_content(const Page& page, double page_height, const Shaper& shaper,
                         const Glyph& space, FontUsage& usage, std::string& out);

}  // namespace fennel
