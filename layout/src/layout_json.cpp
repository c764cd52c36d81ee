/*
 * Serializes a layout result to JSON by appending straight into one string. The summary gives each
 * page's number, first element and label, plus pageOf and eighths. The full form adds every page's
 * lines with their words and glyphs. write_page takes a callback so both forms share the page
 * head, with the lines slotting in after the number. Optional fields are left out when absent,
 * while firstElement is always written.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fennel/engine.h"
#include "fennel/json_shapes.h"

namespace fennel {

namespace {

// Writes the layout result as text directly: a feature script has over a hundred
// thousand glyphs, and building a JSON tree of them first costs seconds. Numbers are
// written as nlohmann's compact dump writes them (the page and the command have always
// read that form); strings as everywhere else in the engine.
class Writer {
 public:
  std::string out;

  void raw(std::string_view s) { out.append(s); }
  void raw(char c) { out.push_back(c); }

  template <typename Integer>
  void integer(Integer value) {
    // Twenty-four bytes hold the longest 64-bit integer, which is twenty digits and a sign.
    std::array<char, 24> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), end);
  }

  // Whole numbers print as JavaScript prints them (108, not 108.0).
  void number(double value) {
    // Below 9e15 a double holds every whole number exactly, so 108.0 goes out as 108. Infinity
    // passes the equality but fails the bound, and NaN fails the equality, so both reach the null
    // branch.
    if (value == std::trunc(value) && std::abs(value) < 9.0e15) {
      integer(static_cast<std::int64_t>(value));
      return;
    }
    if (!std::isfinite(value)) {
      out += "null";
      return;
    }
    std::array<char, 64> buf{};
    // This is the routine nlohmann's dump uses, so fractions come out in the same digits.
    char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), end);
  }

  void string(std::string_view s) { append_json_string(out, s); }
};

void write_fonts(Writer& w, const std::vector<FontKey>& fonts) {
  w.raw('[');
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (i > 0) w.raw(',');
    w.string(font_key_name(fonts[i]));
  }
  w.raw(']');
}

void write_word(Writer& w, const Word& word) {
  w.raw("{\"text\":");
  w.string(word.text);
  w.raw(",\"glyphs\":[");
  for (std::size_t i = 0; i < word.glyphs.size(); ++i) {
    const Glyph& g = word.glyphs[i];
    if (i > 0) w.raw(',');
    w.raw("{\"font\":");
    w.string(font_key_name(g.font));
    w.raw(",\"gid\":");
    w.integer(g.gid);
    w.raw(",\"advance\":");
    w.number(g.advance);
    w.raw(",\"dx\":");
    w.number(g.dx);
    w.raw(",\"dy\":");
    w.number(g.dy);
    if (g.cp) {
      w.raw(",\"cp\":");
      // The code point is written as its unsigned number.
      w.integer(static_cast<std::uint32_t>(*g.cp));
    }
    w.raw('}');
  }
  w.raw("],\"width\":");
  w.number(word.width);
  w.raw(",\"fonts\":");
  write_fonts(w, word.fonts);
  // Underlines are written only when there are some, each as a [first, second] pair.
  if (!word.underlines.empty()) {
    w.raw(",\"underlines\":[");
    for (std::size_t i = 0; i < word.underlines.size(); ++i) {
      if (i > 0) w.raw(',');
      w.raw('[');
      w.number(word.underlines[i].first);
      w.raw(',');
      w.number(word.underlines[i].second);
      w.raw(']');
    }
    w.raw(']');
  }
  w.raw('}');
}

void write_line(Writer& w, const Line& line) {
  w.raw("{\"x\":");
  w.number(line.x);
  w.raw(",\"width\":");
  w.number(line.width);
  w.raw(",\"height\":");
  w.number(line.height);
  w.raw(",\"words\":[");
  for (std::size_t i = 0; i < line.words.size(); ++i) {
    if (i > 0) w.raw(',');
    write_word(w, *line.words[i]);
  }
  w.raw("],\"fonts\":");
  write_fonts(w, line.fonts);
  w.raw(",\"y\":");
  w.number(line.y);
  w.raw(",\"baseline\":");
  w.number(line.baseline);
  w.raw(",\"element\":");
  w.integer(line.element);
  // top is written only when set, and revision only when positive.
  if (line.top) {
    w.raw(",\"top\":");
    w.number(*line.top);
  }
  if (line.revision > 0) {
    w.raw(",\"revision\":");
    w.integer(line.revision);
  }
  w.raw('}');
}

void write_integers(Writer& w, const std::vector<int>& values) {
  w.raw('[');
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) w.raw(',');
    w.integer(values[i]);
  }
  w.raw(']');
}

// {"number","lines"?,"firstElement","label"?}: the page's head, its lines written by `lines`.
template <typename WriteLines>
void write_page(Writer& w, const Page& page, const WriteLines& lines) {
  w.raw("{\"number\":");
  w.integer(page.number);
  lines();
  w.raw(",\"firstElement\":");
  // A page with no first element still carries the key, written as null.
  if (page.first_element) {
    w.integer(*page.first_element);
  } else {
    w.raw("null");
  }
  if (!page.label.empty()) {
    w.raw(",\"label\":");
    w.string(page.label);
  }
  w.raw('}');
}

}  // namespace

std::string layout_summary_json(const LayoutResult& result, const std::vector<int>& eighths) {
  Writer w;
  w.raw("{\"pages\":[");
  for (std::size_t p = 0; p < result.pages.size(); ++p) {
    if (p > 0) w.raw(',');
    // The empty callback writes no lines, so each summary page is only its head.
    write_page(w, result.pages[p], [] {});
  }
  w.raw("],\"pageOf\":");
  write_integers(w, result.page_of);
  w.raw(",\"eighths\":");
  write_integers(w, eighths);
  w.raw('}');
  // Moving the buffer out hands back the built text without copying it.
  return std::move(w.out);
}

std::string layout_to_json(const LayoutResult& result) {
  Writer w;
  w.raw("{\"pages\":[");
  for (std::size_t p = 0; p < result.pages.size(); ++p) {
    const Page& page = result.pages[p];
    if (p > 0) w.raw(',');
    write_page(w, page, [&] {
      w.raw(",\"lines\":[");
      for (std::size_t i = 0; i < page.lines.size(); ++i) {
        if (i > 0) w.raw(',');
        write_line(w, page.lines[i]);
      }
      w.raw(']');
    });
  }
  w.raw("],\"pageOf\":");
  write_integers(w, result.page_of);
  w.raw('}');
  return std::move(w.out);
}

}  // namespace fennel
