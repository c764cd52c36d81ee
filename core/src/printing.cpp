/*
 * Turns elements into their printed form one at a time through Printer, which carries state from
 * call to call: the last speaker (for continued cues), the running scene count, a mark reader
 * whose state spans elements, and the last cue's text. Callers must give every element of a
 * script, in order, to one Printer, using next for text or the cheaper role_of when only the role
 * matters. The remaining functions build on it: the outline, title lines, output with cue and
 * scene suffixes, escaping plain text, and rebuilding emphasis signs from per-byte styles.
 */
#include "fennel/printing.h"

#include <utility>

#include "fennel/text.h"

namespace fennel {

namespace {

// An action's lines as printed: each keeps the tabs that indent it and loses the spaces
// around its words; the paragraph loses the blank lines at its ends.
std::string action_lines(std::string_view raw) {
  // Example: "a\n\n  b " gives "a\n\nb". A CRLF pair counts as one break, and blank lines at
  // either end are trimmed off after the loop.
  std::string text;
  text.reserve(raw.size());
  std::size_t pos = 0;
  while (pos <= raw.size()) {
    std::size_t end = raw.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = raw.size();
    std::string_view line = raw.substr(pos, end - pos);
    std::size_t tabs = 0;
    while (tabs < line.size() && line[tabs] == '\t') ++tabs;
    const std::string_view words = trim(line.substr(tabs));
    if (!words.empty()) {
      // A break is added before every line after the first, so blank lines inside the paragraph
      // stay as empty lines.
      if (!text.empty() || pos > 0) text.push_back('\n');
      text.append(tabs, '\t');
      text += words;
    } else if (!text.empty()) {
      text.push_back('\n');
    }
    if (end < raw.size() && raw[end] == '\r' && end + 1 < raw.size() && raw[end + 1] == '\n') ++end;
    pos = end + 1;
  }
  // Blank lines at either end print nothing.
  std::size_t first = 0;
  while (first < text.size() && text[first] == '\n') ++first;
  std::size_t last = text.size();
  while (last > first && text[last - 1] == '\n') --last;
  if (first > 0 || last < text.size()) text = text.substr(first, last - first);
  return text;
}

// Only a leading tab or a line break inside the trimmed text needs the line-keeping path.
bool needs_action_lines(std::string_view raw) {
  if (raw.empty()) return false;
  if (raw.front() == '\t') return true;
  const std::string_view inner = trim(raw);
  return inner.find_first_of("\r\n") != std::string_view::npos;
}

// The element's text before its marks are read: trimmed, in the page's forms when they
// are asked for. An action keeps its line breaks and the tabs that indent its lines;
// every other type runs its lines together.
std::string body_of(const Element& element, bool page_forms, bool continued) {
  if (element.type == ElementType::Action && needs_action_lines(element.text)) {
    return action_lines(element.text);
  }
  if (!page_forms) return std::string(trim(element.text));
  std::string text;
  text.reserve(element.text.size() + (continued ? kContinuedSuffix.size() : 0));
  const std::string_view raw = element.text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      text.push_back(' ');
      ++i;
    } else {
      text.push_back(raw[i] == '\n' ? ' ' : raw[i]);
    }
  }
  std::string_view trimmed = trim(text);
  if (is_upper_type(element.type)) {
    std::string upper = to_upper(trimmed);
    if (continued) upper += kContinuedSuffix;
    return upper;
  }
  if (element.type == ElementType::Parenthetical) {
    while (!trimmed.empty() && trimmed.front() == '(') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ')') trimmed.remove_suffix(1);
    std::string wrapped;
    wrapped.reserve(trimmed.size() + 2);
    wrapped += '(';
    wrapped += trimmed;
    wrapped += ')';
    return wrapped;
  }
  return std::string(trimmed);
}

// Any byte of 0x80 or more counts as part of a word, so non-ASCII letters do; the underscore does
// not.
bool is_word_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

// A cue is continued when its trimmed, upper-cased name matches the previous speaker's: "Ann"
// after a cue "ANN" is continued, unless a heading or transition came between. When no marks can
// be involved and with_text is false, the text is left for deferred_text.
PrintedElement Printer::next(const Element& element, bool with_text) {
  PrintedElement out;
  std::string speaker;
  bool continued = false;
  if (element.type == ElementType::Character) {
    speaker = to_upper(trim(element.text));
    continued = !speaker.empty() && speaker == last_speaker_;
  }
  const bool page_forms = options_.page_forms;
  // The mark reader is used whenever it reports carried state from earlier elements or the text
  // may hold marks.
  if (marks_.carried() != 0 || may_hold_marks(element.text)) {
    PrintedText printed =
        marks_.print(element.type, body_of(element, page_forms, continued && page_forms));
    out.role = printed.role;
    out.text = std::move(printed.text);
    out.styles = std::move(printed.styles);
    // An element that does not print returns here with no text, before the speaker or scene count
    // is updated.
    if (!is_printed(out.role)) {
      out.text.clear();
      out.styles.clear();
      return out;
    }
  } else if (with_text) {
    out.text = body_of(element, page_forms, continued && page_forms);
  } else {
    out.deferred = true;
  }
  switch (element.type) {
    case ElementType::Character:
      out.continued = continued;
      // cue_ always holds the cue without its continued suffix.
      if (out.deferred && speaker.find_first_of("\r\n") == std::string::npos) {
        // Without marks or line breaks the printed cue is the speaker's name.
        cue_.assign(page_forms ? without_continued(speaker) : std::string_view(speaker));
      } else if (out.deferred) {
        const std::string text = body_of(element, page_forms, false);
        cue_.assign(page_forms ? without_continued(text) : std::string_view(text));
      } else {
        cue_ = page_forms ? std::string(without_continued(out.text)) : out.text;
      }
      if (!speaker.empty()) last_speaker_ = std::move(speaker);
      break;
    case ElementType::SceneHeading:
      last_speaker_.clear();
      count_scene(element);
      if (options_.scene_numbers)
        out.scene_number = element.number.value_or(std::to_string(scene_));
      break;
    case ElementType::Transition:
      last_speaker_.clear();
      break;
    default:
      break;
  }
  return out;
}

// Rebuilds the text that next deferred, with the same page-form and continued flags.
std::string Printer::deferred_text(const Element& element, const PrintedElement& printed) const {
  return body_of(element, options_.page_forms, printed.continued && options_.page_forms);
}

// A written number sets the count: the headings after "12A" go on from 13. One without
// leading digits ("B7") leaves the count where it was.
void Printer::count_scene(const Element& heading) {
  if (!heading.number) {
    ++scene_;
    return;
  }
  int leading = 0;
  std::size_t digits = 0;
  for (char c : *heading.number) {
    // Stops reading digits once the value passes 100000000, so multiplying by ten stays within
    // int.
    if (c < '0' || c > '9' || leading > 100000000) break;
    leading = leading * 10 + (c - '0');
    ++digits;
  }
  if (digits > 0) scene_ = leading;
}

// Without marks in play this updates the same speaker and scene state that next would, without
// building text; otherwise it runs next in full, so both paths keep the state in step.
MarkRole Printer::role_of(const Element& element) {
  if (marks_.carried() == 0 && !may_hold_marks(element.text)) {
    if (element.type == ElementType::SceneHeading || element.type == ElementType::Transition) {
      last_speaker_.clear();
      if (element.type == ElementType::SceneHeading) count_scene(element);
    } else if (element.type == ElementType::Character) {
      std::string speaker = to_upper(trim(element.text));
      if (!speaker.empty()) last_speaker_ = std::move(speaker);
    }
    return MarkRole::Text;
  }
  return next(element).role;
}

// Headings go through next so that they get scene numbers, and an outline entry is made only when
// one comes back. Sections take their depth from the number of leading '#' signs.
std::vector<OutlineEntry> script_outline(const ElementList& elements) {
  std::vector<OutlineEntry> outline;
  Printer printer({true, true});
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Element& element = elements[i];
    if (element.type == ElementType::SceneHeading) {
      PrintedElement printed = printer.next(element);
      if (printed.scene_number) {
        outline.push_back(
            {i, std::move(*printed.scene_number), 0, std::string(trim(element.text))});
      }
      continue;
    }
    if (printer.role_of(element) != MarkRole::Section) continue;
    std::string_view words = trim(element.text);
    int depth = 0;
    while (!words.empty() && words.front() == '#') {
      ++depth;
      words.remove_prefix(1);
    }
    // A section with no leading '#' is given depth 1.
    outline.push_back({i, {}, depth == 0 ? 1 : depth, std::string(trim(words))});
  }
  return outline;
}

// Each line gets a fresh MarkReader, so no mark state passes between title lines or into the body.
PrintedText print_title_line(std::string_view line) {
  line = trim(line);
  if (!may_hold_marks(line)) return {MarkRole::Text, std::string(line), {}};
  MarkReader reader;
  return reader.print(ElementType::Dialogue, line);
}

// One flag per element, in step with the elements.
std::vector<bool> printed_elements(const ElementList& elements) {
  std::vector<bool> printed;
  printed.reserve(elements.size());
  Printer printer;
  for (const Element& element : elements) printed.push_back(is_printed(printer.role_of(element)));
  return printed;
}

// Copies every element; only a continued cue or a numbered heading has its text trimmed and the
// suffix or " #n#" appended.
ElementList prepare_for_output(const ElementList& elements, bool scene_numbers) {
  ElementList out;
  out.reserve(elements.size());
  Printer printer({scene_numbers, true});
  for (const Element& element : elements) {
    const PrintedElement printed = printer.next(element);
    Element copy = element;
    if (printed.continued || printed.scene_number) {
      copy.text = std::string(trim(element.text));
      if (printed.continued) copy.text += kContinuedSuffix;
      if (printed.scene_number) copy.text += " #" + *printed.scene_number + "#";
    }
    out.push_back(std::move(copy));
  }
  return out;
}

// Compares the end of cue with kContinuedMark after upper-casing ASCII letters, then trims the
// spaces left before it; a cue without the mark comes back unchanged.
std::string_view without_continued(std::string_view cue) {
  if (cue.size() < kContinuedMark.size()) return cue;
  const std::string_view tail = cue.substr(cue.size() - kContinuedMark.size());
  for (std::size_t i = 0; i < kContinuedMark.size(); ++i) {
    char c = tail[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kContinuedMark[i]) return cue;
  }
  return trim_end(cue.substr(0, cue.size() - kContinuedMark.size()));
}

// Removes every leading '(' and trailing ')', then trims: "((aside))" gives "aside".
std::string_view strip_parentheses(std::string_view text) {
  text = trim(text);
  while (!text.empty() && text.front() == '(') text.remove_prefix(1);
  while (!text.empty() && text.back() == ')') text.remove_suffix(1);
  return trim(text);
}

namespace {

// Escapes a backslash only before a mark sign, '*' or '_' unless between two word bytes, '['
// before another '[', '#' or '=' at the very start, and '>' at the start of text that ends in '<'.
// So "2*3" stays as it is, while "*a" becomes "\*a".
void append_escaped_byte(std::string& out, std::string_view text, std::size_t i) {
  {
    // Inside a word a sign is text already; signs that open a line mark count only first.
    const char c = text[i];
    const char before = i > 0 ? text[i - 1] : ' ';
    const char after = i + 1 < text.size() ? text[i + 1] : ' ';
    bool escape = false;
    switch (c) {
      case '\\':
        escape = is_escapable_mark(after);
        break;
      case '*':
      case '_':
        escape = !(is_word_byte(before) && is_word_byte(after));
        break;
      case '[':
        escape = after == '[';
        break;
      case '#':
      case '=':
        escape = i == 0;
        break;
      case '>':
        escape = i == 0 && text.back() == '<';
        break;
      default:
        break;
    }
    if (escape) out += '\\';
    out += c;
  }
}

bool is_space_byte(char c) {
  return c == ' ' || c == '\t';
}

// Underline is '_', italic one star, bold two, both three: bold with underline opens with "_**"
// and closes with the reverse, "**_".
std::string emphasis_signs(std::uint8_t style) {
  std::string signs;
  if ((style & kStyleUnderline) != 0) signs += '_';
  const int stars = ((style & kStyleItalic) != 0 ? 1 : 0) + ((style & kStyleBold) != 0 ? 2 : 0);
  signs.append(static_cast<std::size_t>(stars), '*');
  return signs;
}

}  // namespace

std::string escape_marks(std::string_view text) {
  text = trim(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) append_escaped_byte(out, text, i);
  return out;
}

// styles holds one style per byte of plain; when the sizes differ the text is only escaped.
// Stretches that touch a word byte, border another stretch, or sit against a slash print as
// escaped plain text without emphasis.
std::string marked_text(std::string_view plain, std::vector<std::uint8_t> styles) {
  const std::string_view trimmed = trim(plain);
  if (styles.size() != plain.size()) return escape_marks(plain);
  const std::size_t offset = static_cast<std::size_t>(trimmed.data() - plain.data());
  styles = std::vector<std::uint8_t>(
      styles.begin() + static_cast<std::ptrdiff_t>(offset),
      styles.begin() + static_cast<std::ptrdiff_t>(offset + trimmed.size()));
  for (std::uint8_t& style : styles) style &= kStyleMask;
  // Each stretch of one style, less the spaces at its ends, which emphasis cannot enclose.
  struct Stretch {
    std::size_t from, to;
    std::uint8_t style;
  };
  std::vector<Stretch> stretches;
  for (std::size_t i = 0; i < trimmed.size();) {
    std::size_t end = i;
    while (end < trimmed.size() && styles[end] == styles[i]) ++end;
    if (styles[i] != 0) {
      std::size_t from = i;
      std::size_t to = end;
      while (from < to && is_space_byte(trimmed[from])) ++from;
      while (to > from && is_space_byte(trimmed[to - 1])) --to;
      if (from < to) stretches.push_back({from, to, styles[i]});
    }
    i = end;
  }
  std::string out;
  out.reserve(trimmed.size() + 8 * stretches.size() + 8);
  std::size_t next = 0;
  // The largest size_t, so the first stretch never counts as touching an earlier one.
  std::size_t previous_end = static_cast<std::size_t>(-1);
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    const Stretch& s = stretches[k];
    const bool word_before = s.from > 0 && is_word_byte(trimmed[s.from - 1]);
    const bool word_after = s.to < trimmed.size() && is_word_byte(trimmed[s.to]);
    // previous_end is set only by stretches given signs, so a skipped stretch does not block the
    // one after it.
    const bool touches =
        previous_end == s.from || (k + 1 < stretches.size() && stretches[k + 1].from == s.to);
    const std::string signs = emphasis_signs(s.style);
    // A slash before a star would open the boneyard.
    const bool opens_boneyard =
        (s.from > 0 && trimmed[s.from - 1] == '/' && signs.front() == '*') ||
        (trimmed[s.to - 1] == '/' && signs.back() == '*');
    if (word_before || word_after || touches || opens_boneyard) continue;
    // The bytes between stretches are escaped one by one.
    for (; next < s.from; ++next) append_escaped_byte(out, trimmed, next);
    out += signs;
    for (; next < s.to; ++next) append_escaped_byte(out, trimmed, next);
    // The closing signs are the opening ones reversed, so they close in the reverse of the order
    // they opened.
    out.append(signs.rbegin(), signs.rend());
    previous_end = s.to;
  }
  for (; next < trimmed.size(); ++next) append_escaped_byte(out, trimmed, next);
  return out;
}

}  // namespace fennel
