#include "pdf_content.h"

#include <algorithm>
#include <cmath>

#include "pdf_fonts.h"
#include "pdf_syntax.h"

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

namespace {

// One line's operators, joined by LF. Glyphs that keep their shaped position collect in
// a pending glyph array; anything that moves the text matrix or changes the font writes
// that array out first.
class LineDrawer {
 public:
  LineDrawer(const Line& line, double page_height, const Shaper& shaper, FontUsage& usage,
             std::string& out)
      : shaper_(shaper),
        usage_(usage),
        out_(out),
        pen_x_(line.x),
        y_(page_height - line.baseline) {}

  void glyph(const Glyph& g) {
    usage_[static_cast<std::size_t>(g.font)].record(g.gid, g.cp);
    const Font& font = shaper_.font(g.font);
    if (!current_font_ || *current_font_ != g.font) {
      flush();
      begin_operator();
      out_ += "/F";
      out_ += std::to_string(static_cast<int>(g.font));
      out_ += ' ';
      append_pdf_number(out_, font.size());
      out_ += " Tf";
      current_font_ = g.font;
    }
    if (g.dx != 0 || g.dy != 0) {
      // Marks and vowel signs that HarfBuzz offsets are placed singly.
      flush();
      move_to(pen_x_ + g.dx, y_ + g.dy);
      begin_operator();
      append_pdf_glyph(out_, g.gid);
      out_ += " Tj";
      pen_x_ += g.advance;
      needs_position_ = true;
      return;
    }
    if (needs_position_) {
      flush();
      move_to(pen_x_, y_);
      needs_position_ = false;
    }
    // Glyphs without a correction between them share one string: four digits each rather
    // than six, which the compressor then has less of to read.
    if (string_open_) {
      extend_pdf_glyphs(pending_, g.gid);
    } else {
      append_pdf_glyph(pending_, g.gid);
      string_open_ = true;
    }
    double size = font.size();
    double nominal = static_cast<double>(font.advance(g.gid)) * size / font.upem();
    double adjustment = (nominal - g.advance) / size * 1000.0;
    if (std::abs(adjustment) > 0.0005) {
      append_pdf_number(pending_, adjustment);
      string_open_ = false;
    }
    pen_x_ += g.advance;
  }

  void begin_replacement(std::string_view text) {
    flush();
    begin_operator();
    out_ += "/Span <</ActualText ";
    out_ += pdf_text_string(text);
    out_ += ">> BDC";
  }

  void end_replacement() {
    flush();
    begin_operator();
    out_ += "EMC";
  }

  void flush() {
    if (pending_.empty()) return;
    begin_operator();
    out_ += '[';
    out_ += pending_;
    out_ += "] TJ";
    pending_.clear();
    string_open_ = false;
  }

 private:
  void begin_operator() {
    if (!first_operator_) out_ += '\n';
    first_operator_ = false;
  }

  void move_to(double x, double y) {
    begin_operator();
    out_ += "1 0 0 1 ";
    append_pdf_number(out_, x);
    out_ += ' ';
    append_pdf_number(out_, y);
    out_ += " Tm";
  }

  const Shaper& shaper_;
  FontUsage& usage_;
  std::string& out_;
  std::string pending_;
  std::optional<FontKey> current_font_;
  double pen_x_;
  double y_;  // the PDF's y axis points up
  bool needs_position_ = true;
  // Whether `pending_` ends with a glyph string that the next glyph may join.
  bool string_open_ = false;
  bool first_operator_ = true;
};

// The faces of the Latin font map each glyph to the one character it draws, so their
// text copies out without replacement text.
bool is_latin_only(const Word& word) {
  return !word.fonts.empty() && std::all_of(word.fonts.begin(), word.fonts.end(),
                                            [](FontKey f) { return font_is_latin(f); });
}

struct Rule {
  double x;
  double y;  // top, measured down from the page's top
  double width;
};

// The underlines of a line's words. A rule that reaches the end of one word and meets
// one starting the next runs on under the space between them.
void collect_rules(const Line& line, double space, std::vector<Rule>& rules) {
  double x = line.x;
  bool open_at_end = false;
  for (std::size_t i = 0; i < line.words.size(); ++i) {
    const Word& word = *line.words[i];
    if (i > 0) x += space;
    for (const auto& [from, to] : word.underlines) {
      if (from == 0 && open_at_end && !rules.empty()) {
        rules.back().width = x + to - rules.back().x;
      } else {
        rules.push_back({x + from, line.baseline, to - from});
      }
    }
    open_at_end = !word.underlines.empty() && word.underlines.back().second == word.width;
    x += word.width;
  }
}

}  // namespace

std::string page_content(const Page& page, double page_height, const Shaper& shaper,
                         const Glyph& space, FontUsage& usage) {
  std::string out;
  append_page_content(page, page_height, shaper, space, usage, out);
  return out;
}

void append_page_content(const Page& page, double page_height, const Shaper& shaper,
                         const Glyph& space, FontUsage& usage, std::string& out) {
  // A Latin line takes about 400 bytes: one positioning, one glyph array.
  out.reserve(out.size() + 64 + page.lines.size() * 512);
  out += "BT\n";
  std::vector<Rule> rules;
  bool first_line = true;
  for (const Line& line : page.lines) {
    if (!first_line) out += '\n';
    first_line = false;
    LineDrawer draw(line, page_height, shaper, usage, out);
    bool first_word = true;
    for (const auto& word : line.words) {
      if (!first_word) draw.glyph(space);
      first_word = false;
      if (is_latin_only(*word)) {
        for (const Glyph& g : word->glyphs) draw.glyph(g);
      } else {
        // Copying text out of the PDF should give what was typed, not the glyphs'
        // code points, which conjuncts and reordered vowel signs lose.
        draw.begin_replacement(word->text);
        for (const Glyph& g : word->glyphs) draw.glyph(g);
        draw.end_replacement();
      }
    }
    draw.flush();
    if (std::any_of(line.words.begin(), line.words.end(),
                    [](const auto& w) { return !w->underlines.empty(); })) {
      collect_rules(line, shaper.space(), rules);
    }
  }
  out += "\nET";
  // Rules are paths, which a text object may not hold: they follow it.
  if (!rules.empty()) {
    const UnderlineMetrics metrics = underline_metrics(shaper.font(FontKey::Latin));
    for (const Rule& rule : rules) {
      out += '\n';
      append_pdf_number(out, rule.x);
      out += ' ';
      append_pdf_number(out, page_height - rule.y + metrics.position - metrics.thickness);
      out += ' ';
      append_pdf_number(out, rule.width);
      out += ' ';
      append_pdf_number(out, metrics.thickness);
      out += " re";
    }
    out += "\nf";
  }
}

}  // namespace fennel
