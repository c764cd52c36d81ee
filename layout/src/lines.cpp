#include "lines.h"

#include <algorithm>
#include <cmath>

namespace fennel::lines {

namespace {

// Slack for the sums of fractional advances, so a line of exactly the box width fits.
constexpr double kFitTolerance = 0.01;

}  // namespace

std::vector<Words> wrap(Shaper& shaper, std::string_view text, double width) {
  std::vector<Words> result;
  Words current;
  double running = 0;
  const double space = shaper.space();
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) {
      auto word = shaper.word(text.substr(pos, end - pos));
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

  // Only the Indic fonts may make a line taller than the 12-point Latin grid.
  line.height = kLineUnit;
  for (FontKey key : line.fonts) {
    if (key == FontKey::Latin) continue;
    const Font& font = shaper.font(key);
    line.height = std::max(
        line.height, std::ceil((font.ascender() - font.descender()) * font.size() / font.upem()));
  }

  // Centre the band from the tallest ascender to the deepest descender in the box.
  double ascent = 0;
  double descent = 0;
  auto measure = [&](FontKey key) {
    const Font& font = shaper.font(key);
    ascent = std::max(ascent, font.ascender() * font.scale());
    descent = std::max(descent, -font.descender() * font.scale());
  };
  if (line.fonts.empty()) measure(FontKey::Latin);
  for (FontKey key : line.fonts) measure(key);
  line.baseline = (line.height + ascent - descent) / 2;
  return line;
}

std::vector<Line> wrap_lines(Shaper& shaper, std::string_view text, double box_x, double box_width,
                             Align align) {
  std::vector<Line> result;
  for (Words& words : wrap(shaper, text, box_width)) {
    result.push_back(make_line(shaper, std::move(words), box_x, box_width, align));
  }
  return result;
}

}  // namespace fennel::lines
