#include "fennel/marks.h"

#include <cstddef>

namespace fennel {

namespace {

// Only spaces and tabs count.
bool is_space(char c) {
  return c == ' ' || c == '\t';
}

// Bytes from 0x80 count as word bytes, so letters written in multi-byte UTF-8 join words.
bool is_word_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         static_cast<unsigned char>(c) >= 0x80;
}

// An emphasis delimiter: a run of one to three stars or a single underscore, positions
// counted in the list of printed bytes.
struct Delimiter {
  char sign;
  std::size_t length;
  std::size_t begin;  // first printed index of the run
};

// *x* is italic, **x** bold, ***x*** both, and _x_ underlined.
std::uint8_t style_of(const Delimiter& d) {
  if (d.sign == '_') return kStyleUnderline;
  if (d.length == 1) return kStyleItalic;
  if (d.length == 2) return kStyleBold;
  return kStyleItalic | kStyleBold;
}

// Pairs emphasis delimiters among the bytes still printed. An opener is followed by a
// printed character that is not a space, a closer preceded by one, and a pair encloses
// something; unpaired signs stay text.
void read_emphasis(std::string_view text, const std::vector<bool>& literal,
                   std::vector<std::uint8_t>& codes) {
  // shown lists the bytes still unmarked, and k indexes into it. Hidden notes and escape signs are
  // skipped this way, so "*a[[n]]*" still pairs its stars.
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (codes[i] == 0) shown.push_back(i);
  }
  std::vector<Delimiter> open;
  std::size_t k = 0;
  while (k < shown.size()) {
    const char c = text[shown[k]];
    if ((c != '*' && c != '_') || literal[shown[k]]) {
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < shown.size() && text[shown[end]] == c && !literal[shown[end]]) ++end;
    const Delimiter d{c, end - k, k};
    k = end;
    // Four or more stars, or two or more underscores, stay as text.
    if (d.length > (c == '*' ? 3U : 1U)) continue;
    // A sign between two letters or digits is part of the word: john_doe_1, 2*3*4.
    if (d.begin > 0 && end < shown.size() && is_word_byte(text[shown[d.begin - 1]]) &&
        is_word_byte(text[shown[end]])) {
      continue;
    }
    // A run can close only after a non-space and open only before one; a run at either end of the
    // shown bytes lacks that side.
    const bool can_close = d.begin > 0 && !is_space(text[shown[d.begin - 1]]);
    const bool can_open = end < shown.size() && !is_space(text[shown[end]]);
    if (can_close) {
      std::size_t match = open.size();
      // The search finds the latest opener with the same sign and length. When there is none,
      // match wraps past zero to the largest size_t and fails the test below.
      while (match-- > 0) {
        if (open[match].sign == d.sign && open[match].length == d.length) break;
      }
      // At least one shown byte must lie between the two runs.
      if (match < open.size() && open[match].begin + open[match].length < d.begin) {
        const Delimiter& o = open[match];
        for (std::size_t j = o.begin; j < o.begin + o.length; ++j) codes[shown[j]] = kMarkSign;
        for (std::size_t j = d.begin; j < end; ++j) codes[shown[j]] = kMarkSign;
        const std::uint8_t style = style_of(d);
        for (std::size_t j = o.begin + o.length; j < d.begin; ++j) {
          std::uint8_t& code = codes[shown[j]];
          // Styles are combined with OR, so in "*a **b** c*" the inner pair makes b bold first and
          // the outer pair then adds italic.
          if ((code & (kMarkSign | kMarkHidden)) == 0) code |= style;
        }
        // Openers after the matched one are dropped. In "*a _b* c_" the stars pair, the dropped
        // underscore can no longer be closed, and the last underscore stays text.
        open.resize(match);
        continue;
      }
    }
    if (can_open) open.push_back(d);
  }
}

// The bytes not yet taken by notes, boneyard or escapes, trimmed: where the line marks
// of an action are looked for.
struct Span {
  std::size_t first = 0;
  std::size_t last = 0;  // inclusive
  bool empty = true;
};

// Covers the unmarked bytes from the first to the last that is not a space or tab; it is empty
// when there are none.
Span printed_span(std::string_view text, const std::vector<std::uint8_t>& codes) {
  Span span;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (codes[i] != 0 || is_space(text[i])) continue;
    if (span.empty) span.first = i;
    span.last = i;
    span.empty = false;
  }
  return span;
}

MarkRole read_line_marks(std::string_view text, std::vector<std::uint8_t>& codes,
                         const std::vector<bool>& literal) {
  const Span span = printed_span(text, codes);
  if (span.empty) return MarkRole::Text;
  auto shown = [&](std::size_t i) { return codes[i] == 0; };
  const char first = text[span.first];
  // A line whose shown bytes are all '=', three or more of them, is a page break, and every byte
  // in its span becomes a sign.
  if (first == '=' && !literal[span.first]) {
    bool all = true;
    std::size_t count = 0;
    for (std::size_t i = span.first; i <= span.last; ++i) {
      if (!shown(i)) continue;
      if (text[i] == '=') {
        ++count;
      } else {
        all = false;
      }
    }
    if (all && count >= 3) {
      for (std::size_t i = span.first; i <= span.last; ++i) codes[i] = kMarkSign;
      return MarkRole::PageBreak;
    }
  }
  // Any other leading '#' makes a section and a leading '=' hides the line. An escaped mark is
  // literal, so "\# x" stays text.
  if ((first == '#' || first == '=') && !literal[span.first]) {
    // Only the leading run is marked: "## Act" marks two bytes.
    for (std::size_t i = span.first; i <= span.last && text[i] == first; ++i) {
      codes[i] = kMarkSign;
    }
    return first == '#' ? MarkRole::Section : MarkRole::Hidden;
  }
  // Only the first and last bytes become signs; the text between them stays printed.
  if (first == '>' && !literal[span.first] && text[span.last] == '<' && span.last > span.first) {
    codes[span.first] = kMarkSign;
    codes[span.last] = kMarkSign;
    return MarkRole::Centred;
  }
  return MarkRole::Text;
}

}  // namespace

// Text, and any value not listed, gives "text".
std::string_view mark_role_key(MarkRole role) {
  switch (role) {
    case MarkRole::Centred:
      return "centred";
    case MarkRole::PageBreak:
      return "pageBreak";
    case MarkRole::Hidden:
      return "hidden";
    case MarkRole::Section:
      return "section";
    case MarkRole::Text:
      break;
  }
  return "text";
}

bool is_escapable_mark(char c) {
  switch (c) {
    case '*':
    case '_':
    case '\\':
    case '[':
    case '#':
    case '=':
    case '>':
      return true;
    default:
      return false;
  }
}

// A quick filter over the characters that can start a mark or an escape. '/' is included because
// it opens a boneyard; closers are not, because they matter only when state is carried from
// earlier elements.
bool may_hold_marks(std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '*':
      case '_':
      case '\\':
      case '[':
      case '/':
      case '#':
      case '=':
      case '>':
        return true;
      default:
        break;
    }
  }
  return false;
}

MarkedText MarkReader::read(ElementType type, std::string_view text) {
  MarkedText out;
  out.codes.assign(text.size(), 0);
  std::vector<bool> literal(text.size(), false);
  bool hid_something = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // Inside a note or boneyard every byte is hidden until the closer. The state outlives this
    // call, so a note can run across elements.
    if (in_boneyard_ || in_note_) {
      out.codes[i] = kMarkHidden;
      hid_something = true;
      if ((in_boneyard_ && c == '*' && next == '/') || (in_note_ && c == ']' && next == ']')) {
        // Both closer bytes are hidden; the increment steps over the second one.
        out.codes[++i] = kMarkHidden;
        in_boneyard_ = in_note_ = false;
      }
      continue;
    }
    // The backslash becomes a sign and the next byte is flagged literal, so it prints but is never
    // treated as a mark: "\*" prints "*".
    if (c == '\\' && is_escapable_mark(next)) {
      out.codes[i] = kMarkSign;
      literal[++i] = true;
    } else if ((c == '/' && next == '*') || (c == '[' && next == '[')) {
      out.codes[i] = out.codes[i + 1] = kMarkHidden;
      hid_something = true;
      (c == '/' ? in_boneyard_ : in_note_) = true;
      ++i;
    }
  }
  // Line marks are looked for only in actions.
  if (type == ElementType::Action) out.role = read_line_marks(text, out.codes, literal);
  if (out.role == MarkRole::Text || out.role == MarkRole::Centred) {
    read_emphasis(text, literal, out.codes);
    // A line that had something hidden and now has nothing printed becomes Hidden, for example an
    // action holding only "[[note]]".
    if (hid_something && printed_span(text, out.codes).empty) out.role = MarkRole::Hidden;
  }
  return out;
}

PrintedText MarkReader::print(ElementType type, std::string_view text) {
  const MarkedText marked = read(type, text);
  PrintedText out;
  out.role = marked.role;
  if (!is_printed(marked.role)) return out;
  out.text.reserve(text.size());
  bool styled = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((marked.codes[i] & (kMarkSign | kMarkHidden)) != 0) continue;
    out.text.push_back(text[i]);
    // styles runs parallel to text, one code per printed byte, and is cleared when every code is
    // zero.
    out.styles.push_back(marked.codes[i]);
    styled = styled || marked.codes[i] != 0;
  }
  if (!styled) out.styles.clear();
  // What is left around removed notes and marks is not printed at either end.
  std::size_t begin = 0;
  std::size_t end = out.text.size();
  // The tabs that indent an action's first line are printed.
  const bool keep_tabs = type == ElementType::Action && !text.empty() && text.front() == '\t';
  while (begin < end && (keep_tabs ? out.text[begin] == ' ' : is_space(out.text[begin]))) ++begin;
  while (end > begin && is_space(out.text[end - 1])) --end;
  if (begin > 0 || end < out.text.size()) {
    out.text = out.text.substr(begin, end - begin);
    if (!out.styles.empty()) {
      out.styles =
          std::vector<std::uint8_t>(out.styles.begin() + static_cast<std::ptrdiff_t>(begin),
                                    out.styles.begin() + static_cast<std::ptrdiff_t>(end));
    }
  }
  return out;
}

std::vector<std::optional<ElementMarks>> element_marks(const ElementList& elements) {
  std::vector<std::optional<ElementMarks>> out;
  out.reserve(elements.size());
  MarkReader reader;
  for (const Element& element : elements) {
    // Such elements get no marks without being read, since the reader carries no note or boneyard
    // state into them.
    if (reader.carried() == 0 && !may_hold_marks(element.text)) {
      out.emplace_back();
      continue;
    }
    const MarkedText marked = reader.read(element.type, element.text);
    ElementMarks marks{marked.role, {}};
    std::size_t unit = 0;
    for (std::size_t i = 0; i < element.text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(element.text[i]);
      // A lead byte starts a code point; four-byte ones take two UTF-16 units.
      const std::size_t units = (byte & 0xC0) == 0x80 ? 0 : byte >= 0xF0 ? 2 : 1;
      const std::uint8_t code = marked.codes[i];
      if (units > 0 && code != 0) {
        // Adjacent units with the same code merge into one span: "*hi*" read as an action gives
        // [0,1) sign, [1,3) italic and [3,4) sign.
        if (!marks.spans.empty() && marks.spans.back().to == unit &&
            marks.spans.back().code == code) {
          marks.spans.back().to += units;
        } else {
          marks.spans.push_back({unit, unit + units, code});
        }
      }
      unit += units;
    }
    // Plain text with no marked byte gets no entry, just like skipped elements.
    if (marks.role == MarkRole::Text && marks.spans.empty()) {
      out.emplace_back();
    } else {
      out.push_back(std::move(marks));
    }
  }
  return out;
}

}  // namespace fennel
