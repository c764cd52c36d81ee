// Which glyphs each font drew on the pages, and the first code point seen for each: what the
// content streams record and the font objects are written from. Internal to the PDF writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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

}  // namespace fennel
