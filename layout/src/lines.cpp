#include "lines.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fennel::lines {

namespace {

// Slack for the sums of fractional advances, so a line of exactly the box width fits.
constexpr double kFitTolerance = 0.01;

}  // namespace

std::vector<Words> wrap(Shaper& shaper, std::string_view text, double width,
                        std::span<const std::uint8_t> styles) {
  std::vector<Words> result;
  Words current;
  double running = 0;
  const double space = shaper.space();
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) {
      const std::string_view piece = text.substr(pos, end - pos);
      std::span<const std::uint8_t> piece_styles;
      if (!styles.empty()) {
        piece_styles = styles.subspan(pos, end - pos);
        if (std::all_of(piece_styles.begin(), piece_styles.end(),
                        [](std::uint8_t s) { return s == 0; })) {
          piece_styles = {};
        }
      }
      auto word = piece_styles.empty() ? shaper.word(piece) : shaper.word(piece, piece_styles);
      const double cost = word->width + (current.empty() ? 0 : space);
      if (!current.empty() && running + cost > width + kFitTolerance) {
        result.push_back(std::move(current));
        current.clear();
        running = word->width;
      } else {
        running += cost;
      }
      current.push_back(std::move(word));
    }
    pos = end + 1;
  }
  if (!current.empty() || result.empty()) result.push_back(std::move(current));
  return result;
}

Line make_line(const Shaper& shaper, Words words, double box_x, double box_width, Align align) {
  Line line;
  for (const auto& word : words) {
    line.width += word->width;
    for (FontKey key : word->fonts) {
      if (std::find(line.fonts.begin(), line.fonts.end(), key) == line.fonts.end()) {
        line.fonts.push_back(key);
      }
    }
  }
  if (words.size() > 1) line.width += static_cast<double>(words.size() - 1) * shaper.space();
  line.words = std::move(words);

  switch (align) {
    case Align::Left:
      line.x = box_x;
      break;
    case Align::Right:
      line.x = box_x + box_width - line.width;
      break;
    case Align::Centre:
      line.x = box_x + (box_width - line.width) / 2;
      break;
  }

  // Only the Indic fonts may make a line taller than the 12-point Latin grid. The fonts
  // loaded on demand take the box of the Indic fonts every engine has, so their scripts
  // move nothing on a page that does not use them, and their marks may reach past it.
  std::array<bool, kFontCount> measured{};
  for (FontKey key : line.fonts) {
    // The emphasis faces are drawn on the Latin grid, whatever their own extents.
    if (font_is_latin(key)) {
      measured[static_cast<std::size_t>(FontKey::Latin)] = true;
      continue;
    }
    if (!font_loaded_on_demand(key)) {
      measured[static_cast<std::size_t>(key)] = true;
      continue;
    }
    for (FontKey base : kFontKeys) {
      if (base != FontKey::Latin && !font_loaded_on_demand(base)) {
        measured[static_cast<std::size_t>(base)] = true;
      }
    }
  }
  if (line.fonts.empty()) measured[static_cast<std::size_t>(FontKey::Latin)] = true;

  line.height = kLineUnit;
  double ascent = 0;
  double descent = 0;
  for (FontKey key : kFontKeys) {
    if (!measured[static_cast<std::size_t>(key)]) continue;
    const Font& font = shaper.font(key);
    if (key != FontKey::Latin) {
      line.height = std::max(
          line.height, std::ceil((font.ascender() - font.descender()) * font.size() / font.upem()));
    }
    // Centre the band from the tallest ascender to the deepest descender in the box.
    ascent = std::max(ascent, font.ascender() * font.scale());
    descent = std::max(descent, -font.descender() * font.scale());
  }
  line.baseline = (line.height + ascent - descent) / 2;
  return line;
}

std::vector<Line> wrap_lines(Shaper& shaper, std::string_view text, double box_x, double box_width,
                             Align align, std::span<const std::uint8_t> styles) {
  std::vector<Line> result;
  if (text.find('\n') == std::string_view::npos && (text.empty() || text.front() != '\t')) {
    for (Words& words : wrap(shaper, text, box_width, styles)) {
      result.push_back(make_line(shaper, std::move(words), box_x, box_width, align));
    }
    return result;
  }
  // Each written line starts a line of its own; its tabs indent it, wrapped lines and all.
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::size_t from = pos;
    while (from < end && text[from] == '\t') ++from;
    const double indent =
        std::min(static_cast<double>(from - pos) * kSpacesPerTab * shaper.space(), box_width / 2);
    const std::span<const std::uint8_t> line_styles =
        styles.empty() ? styles : styles.subspan(from, end - from);
    for (Words& words :
         wrap(shaper, text.substr(from, end - from), box_width - indent, line_styles)) {
      result.push_back(
          make_line(shaper, std::move(words), box_x + indent, box_width - indent, align));
    }
    pos = end + 1;
  }
  return result;
}

}  // namespace fennel::lines
