/*
 * Records which glyph ids one font drew, in vectors grown to the largest id seen. A count kept
 * alongside lets empty() and glyphs() avoid a scan. kNone marks a glyph that has no code point
 * yet.
 */
#include "glyph_usage.h"

namespace fennel {

void GlyphUsage::record(std::uint32_t gid, const std::optional<char32_t>& cp) {
  if (gid >= used_.size()) {
    used_.resize(gid + 1, false);
    cp_.resize(gid + 1, kNone);
  }
  if (!used_[gid]) {
    used_[gid] = true;
    ++count_;
  }
  // The first code point seen for a glyph wins.
  if (cp && cp_[gid] == kNone) cp_[gid] = *cp;
}

std::vector<std::uint32_t> GlyphUsage::glyphs() const {
  std::vector<std::uint32_t> out;
  out.reserve(count_);
  for (std::uint32_t gid = 0; gid < used_.size(); ++gid) {
    if (used_[gid]) out.push_back(gid);
  }
  return out;
}

std::optional<char32_t> GlyphUsage::code_point(std::uint32_t gid) const {
  if (gid >= cp_.size() || cp_[gid] == kNone) return std::nullopt;
  return cp_[gid];
}

}  // namespace fennel
