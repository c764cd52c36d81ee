#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fennel/engine.h"

namespace fennel {

namespace {

// Writes the layout result as text directly: a feature script has over a hundred
// thousand glyphs, and building a JSON tree of them first costs seconds. The bytes are
// those nlohmann's compact dump gives for the same tree (the page and the command have
// always read that form), so numbers and strings follow its rules.
class Writer {
 public:
  std::string out;

  void raw(std::string_view s) { out.append(s); }
  void raw(char c) { out.push_back(c); }

  template <typename Integer>
  void integer(Integer value) {
    std::array<char, 24> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), end);
  }

  // Whole numbers print as JavaScript prints them (108, not 108.0).
  void number(double value) {
    if (value == std::trunc(value) && std::abs(value) < 9.0e15) {
      integer(static_cast<std::int64_t>(value));
      return;
    }
    if (!std::isfinite(value)) {
      out += "null";
      return;
    }
    std::array<char, 64> buf{};
    char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), value);
    out.append(buf.data(), end);
  }

  void string(std::string_view s) {
    if (!plain_utf8(s)) {
      // Broken UTF-8 is rare enough to hand to the library's own replacement rule.
      out += nlohmann::ordered_json(std::string(s))
                 .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      return;
    }
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      out.append(s, run, i - run);
      run = i + 1;
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        }
      }
    }
    out.append(s, run, std::string_view::npos);
    out += '"';
  }

 private:
  // Well-formed UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF).
  static bool plain_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      const auto b0 = static_cast<unsigned char>(s[i]);
      if (b0 < 0x80) {
        ++i;
        continue;
      }
      std::size_t len = 0;
      unsigned char lo = 0x80, hi = 0xBF;
      if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
      } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
      } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
      } else {
        return false;
      }
      if (i + len > s.size()) return false;
      const auto b1 = static_cast<unsigned char>(s[i + 1]);
      if (b1 < lo || b1 > hi) return false;
      for (std::size_t k = 2; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < 0x80 || b > 0xBF) return false;
      }
      i += len;
    }
    return true;
  }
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
      w.integer(static_cast<std::uint32_t>(*g.cp));
    }
    w.raw('}');
  }
  w.raw("],\"width\":");
  w.number(word.width);
  w.raw(",\"fonts\":");
  write_fonts(w, word.fonts);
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
  if (line.top) {
    w.raw(",\"top\":");
    w.number(*line.top);
  }
  w.raw('}');
}

}  // namespace

std::string layout_to_json(const LayoutResult& result) {
  Writer w;
  w.raw("{\"pages\":[");
  for (std::size_t p = 0; p < result.pages.size(); ++p) {
    const Page& page = result.pages[p];
    if (p > 0) w.raw(',');
    w.raw("{\"number\":");
    w.integer(page.number);
    w.raw(",\"lines\":[");
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      if (i > 0) w.raw(',');
      write_line(w, page.lines[i]);
    }
    w.raw("],\"firstElement\":");
    if (page.first_element) {
      w.integer(*page.first_element);
    } else {
      w.raw("null");
    }
    w.raw('}');
  }
  w.raw("],\"pageOf\":[");
  for (std::size_t i = 0; i < result.page_of.size(); ++i) {
    if (i > 0) w.raw(',');
    w.integer(result.page_of[i]);
  }
  w.raw("]}");
  return std::move(w.out);
}

}  // namespace fennel
