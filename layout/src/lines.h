// Wrapping text into shaped lines and measuring line boxes; shared by the script
// pages and the title page.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "fennel/engine.h"
#include "fennel/shaper.h"

namespace fennel::lines {

enum class Align { Left, Right, Centre };

using Words = std::vector<std::shared_ptr<const Word>>;

// Splits at U+0020 (runs of spaces count as one) and fills lines up to `width`. A word
// wider than `width` stands alone and overflows. Always yields at least one line.
// `styles`, when given, holds the emphasis of each byte of `text`.
std::vector<Words> wrap(Shaper& shaper, std::string_view text, double width,
                        std::span<const std::uint8_t> styles = {});

// A line box of the given words aligned in the box, with y 0: `baseline` holds the
// baseline's offset below the top until the line is placed.
Line make_line(const Shaper& shaper, Words words, double box_x, double box_width, Align align);

// The width of a tab that indents a line, in spaces.
inline constexpr int kSpacesPerTab = 4;

// Every wrapped line of `text` in the box, each with y 0. A line feed starts a new line;
// tabs at the start of a line indent it.
std::vector<Line> wrap_lines(Shaper& shaper, std::string_view text, double box_x, double box_width,
                             Align align, std::span<const std::uint8_t> styles = {});

inline Line placed(Line line, double y) {
  line.y = y;
  line.baseline += y;
  return line;
}

}  // namespace fennel::lines
