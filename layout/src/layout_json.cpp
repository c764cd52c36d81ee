#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "fennel/engine.h"

namespace fennel {

namespace {

using nlohmann::ordered_json;

// Whole numbers print as JavaScript prints them (108, not 108.0).
ordered_json number(double value) {
  if (value == std::trunc(value) && std::abs(value) < 9.0e15) {
    return static_cast<std::int64_t>(value);
  }
  return value;
}

ordered_json font_list(const std::vector<FontKey>& fonts) {
  ordered_json list = ordered_json::array();
  for (FontKey key : fonts) list.push_back(font_key_name(key));
  return list;
}

ordered_json word_json(const Word& word) {
  ordered_json glyphs = ordered_json::array();
  for (const Glyph& g : word.glyphs) {
    ordered_json glyph{{"font", font_key_name(g.font)},
                       {"gid", g.gid},
                       {"advance", number(g.advance)},
                       {"dx", number(g.dx)},
                       {"dy", number(g.dy)}};
    if (g.cp) glyph["cp"] = static_cast<std::uint32_t>(*g.cp);
    glyphs.push_back(std::move(glyph));
  }
  return {{"text", word.text},
          {"glyphs", std::move(glyphs)},
          {"width", number(word.width)},
          {"fonts", font_list(word.fonts)}};
}

ordered_json line_json(const Line& line) {
  ordered_json words = ordered_json::array();
  for (const auto& word : line.words) words.push_back(word_json(*word));
  ordered_json out{{"x", number(line.x)},
                   {"width", number(line.width)},
                   {"height", number(line.height)},
                   {"words", std::move(words)},
                   {"fonts", font_list(line.fonts)},
                   {"y", number(line.y)},
                   {"baseline", number(line.baseline)},
                   {"element", line.element}};
  if (line.top) out["top"] = number(*line.top);
  return out;
}

}  // namespace

std::string layout_to_json(const LayoutResult& result) {
  ordered_json pages = ordered_json::array();
  for (const Page& page : result.pages) {
    ordered_json lines = ordered_json::array();
    for (const Line& line : page.lines) lines.push_back(line_json(line));
    pages.push_back({{"number", page.number},
                     {"lines", std::move(lines)},
                     {"firstElement", page.first_element ? ordered_json(*page.first_element)
                                                         : ordered_json(nullptr)}});
  }
  return ordered_json{{"pages", std::move(pages)}, {"pageOf", result.page_of}}.dump(
      -1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace fennel
