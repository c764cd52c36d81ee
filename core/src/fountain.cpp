#include "fennel/fountain.h"

#include "fennel/printing.h"
#include "fennel/text.h"

namespace fennel {

namespace {

// ---- writing ----------------------------------------------------------------

std::string_view marker_of(ElementType type) {
  switch (type) {
    case ElementType::SceneHeading:
      return ".";
    case ElementType::Action:
      return "!";
    case ElementType::Character:
      return "@";
    case ElementType::Transition:
      return ">";
    case ElementType::Lyric:
      return "~";
    case ElementType::Parenthetical:
    case ElementType::Dialogue:
      break;
  }
  return "";
}

// A lone carriage return counts as a break too: the reader splits lines there, so
// leaving it in would turn one element into two.
std::string join_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(c == '\n' || c == '\r' ? ' ' : c);
  }
  return out;
}

// Characters after a backslash at the start of a line that make the line forced
// dialogue: the markers the line would otherwise be read by, the backslash itself, and
// a space (dialogue outside a speech, which no other rule reads as dialogue).
constexpr std::string_view kDialogueEscapes = "\\.!@~>( ";

bool is_dialogue_escape(std::string_view line) {
  return !line.empty() && line.front() == '\\' &&
         (line.size() == 1 || kDialogueEscapes.find(line[1]) != std::string_view::npos);
}

// Whether a dialogue text, on a line of its own inside a speech, would be read as
// something else: a marker, an escaped dot, a parenthetical or an escape of its own.
// Three dots or more are an ellipsis, which reads as written.
bool dialogue_needs_escape(std::string_view text) {
  if (text.empty()) return true;
  switch (text.front()) {
    case '!':
    case '@':
    case '~':
    case '>':
      return true;
    case '.':
      return !text.starts_with("...");
    case '(':
      return text.back() == ')';
    case '\\':
      return is_dialogue_escape(text);
    default:
      return false;
  }
}

std::string_view without_trailing_backslashes(std::string_view text) {
  while (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  return text;
}

bool has_scene_number(std::string_view text);
bool ends_like_cue_mark(std::string_view text);
bool is_line_mark(std::string_view line);

// The end of a cue, heading or transition that the reader strips or reads as a mark
// ("^", "(CONT'D)", " #1#", a closing "<") is kept by one backslash after it; a text
// already ending in backslashes after such an end gets one more, so that the reader
// can always take exactly one away.
bool end_needs_escape(ElementType type, std::string_view text) {
  const std::string_view bare = without_trailing_backslashes(text);
  switch (type) {
    case ElementType::Character:
      return ends_like_cue_mark(bare);
    case ElementType::SceneHeading:
      return has_scene_number(bare);
    case ElementType::Transition:
      return !bare.empty() && bare.back() == '<';
    default:
      return false;
  }
}

// The reader's side of `end_needs_escape`: true (and one backslash gone) when the text
// ends in an escaped end.
bool take_end_escape(ElementType type, std::string_view& text) {
  if (text.empty() || text.back() != '\\' || !end_needs_escape(type, text)) return false;
  text.remove_suffix(1);
  return true;
}

bool is_speech_type(ElementType type) {
  return type == ElementType::Character || type == ElementType::Parenthetical ||
         type == ElementType::Dialogue;
}

// `in_speech`: the line goes straight after a cue, parenthetical or dialogue line.
// `suffix`: a continued cue or scene number the output rules add; it goes after the
// escape of the element's own end, so that it still reads as a mark.
std::string element_line(const Element& element, bool in_speech,
                         const std::optional<std::string>& suffix) {
  const std::string text = join_line_breaks(element.text);
  std::string line;
  if (element.type == ElementType::Parenthetical) {
    line = "(";
    line += strip_parentheses(text);
    line += ")";
    return line;
  }
  std::string_view body = trim_end(text);
  if (element.type == ElementType::Dialogue) {
    if (dialogue_needs_escape(trim_start(body))) {
      line = "\\";
    } else if (!in_speech) {
      line = "\\ ";
    }
    line += body;
    return line;
  }
  if (suffix) body = trim_start(body);
  // A section, synopsis, page break or centred line is written as it reads; forced, it
  // would read as action that only looks like one.
  const bool bare_mark = element.type == ElementType::Action && is_line_mark(trim(body));
  line = bare_mark ? "" : marker_of(element.type);
  // A heading that starts with a dot would be written "..", which reads as an escaped
  // dot and not as a heading; the space keeps it forced and is trimmed on reading.
  const std::string_view shown = suffix ? body : std::string_view(text);
  if (element.type == ElementType::SceneHeading && !shown.empty() && shown.front() == '.') {
    line += ' ';
  }
  line += body;
  if (end_needs_escape(element.type, body)) line += '\\';
  if (suffix) line += *suffix;
  if (element.type == ElementType::Character && element.dual) line += " ^";
  return line;
}

// An action of several lines: the first as any action is written, each line after it
// forced, so that it goes on with the paragraph whatever it looks like.
void append_action_lines(std::string& out, const Element& element) {
  const std::vector<std::string_view> lines = split_lines(element.text);
  Element first = element;
  first.text = std::string(lines.front());
  out += element_line(first, false, std::nullopt);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    out += "\n!";
    out += trim_end(lines[i]);
  }
}

// What the printed page adds after the element's text: " (CONT'D)", " #3#".
std::optional<std::string> printed_suffix(const PrintedElement& printed) {
  if (!printed.continued && !printed.scene_number) return std::nullopt;
  std::string suffix;
  if (printed.continued) suffix = kContinuedSuffix;
  if (printed.scene_number) suffix += " #" + *printed.scene_number + "#";
  return suffix;
}

// `printer`: the file writer's, adding what the page adds on the way; none for the body.
FountainBody write_body(const ElementList& elements, Printer* printer) {
  FountainBody body;
  std::size_t size = 1;
  for (const Element& element : elements) size += element.text.size() + 4;
  body.text.reserve(size);
  const std::optional<std::string> none;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Element& element = elements[i];
    if (i > 0 && is_separated(elements[i - 1].type, element.type)) body.text += '\n';
    const bool in_speech = i > 0 && is_speech_type(elements[i - 1].type);
    std::optional<std::string> suffix = printer ? printed_suffix(printer->next(element)) : none;
    // A written number goes out with its heading whether or not numbers are asked for.
    if (element.type == ElementType::SceneHeading && element.number &&
        (!suffix || suffix->find('#') == std::string::npos)) {
      suffix = suffix.value_or("") + " #" + *element.number + "#";
    }
    if (element.type == ElementType::Action &&
        element.text.find_first_of("\r\n") != std::string::npos) {
      append_action_lines(body.text, element);
    } else {
      body.text += element_line(element, in_speech, suffix);
    }
    body.text += '\n';
    if (element.lang && !element.lang->empty()) body.sidecar.lang[i] = *element.lang;
    if (element.revision) body.sidecar.revision[i] = *element.revision;
    if (element.deleted_before) body.sidecar.deleted_before[i] = *element.deleted_before;
  }
  if (body.text.empty()) body.text.assign(1, '\n');
  return body;
}

// ---- reading ----------------------------------------------------------------

// Files come from anywhere; what is read must be text the rest of the system can
// store and show, so malformed bytes become U+FFFD as a browser's decoder would.
// Nothing when the text is valid already, which spares a copy of a long script.
std::optional<std::string> mended_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::nullopt;
  return valid_utf8(text);
}

bool starts_with_ascii_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool is_space_or_dot_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return false;
  if (s[pos] == '.') return true;
  return is_unicode_space(next_code_point(s, pos));
}

bool looks_like_scene_heading(std::string_view line) {
  // Each prefix without its optional final dot: the dot, or white space, must follow.
  static constexpr std::string_view kPrefixes[] = {"INT./EXT", "INT/EXT", "I/E",
                                                   "INT",      "EXT",     "EST"};
  for (std::string_view prefix : kPrefixes) {
    if (starts_with_ascii_nocase(line, prefix) && is_space_or_dot_at(line, prefix.size())) {
      return true;
    }
  }
  return false;
}

bool looks_like_transition(std::string_view line) {
  static constexpr std::string_view kEndings[] = {
      "TO:", "FADE OUT", "FADE OUT.", "FADE IN", "FADE IN:", "CUT TO BLACK", "CUT TO BLACK.",
  };
  for (std::string_view ending : kEndings) {
    if (line.ends_with(ending)) return is_in_capitals(line);
  }
  return false;
}

// Removes a trailing " #12#" (or " #1A#") scene number with the white space around it;
// `number`, when given, receives it.
std::string_view drop_scene_number(std::string_view text, std::string_view* number = nullptr) {
  text = trim_end(text);
  if (text.size() < 3 || text.back() != '#') return text;
  const std::size_t open = text.rfind('#', text.size() - 2);
  if (open == std::string_view::npos || open + 1 == text.size() - 1 || open == 0) return text;
  std::size_t after = open + 1;
  if (is_unicode_space(next_code_point(text, after))) return text;
  // The character before the opening sign must be white space.
  const std::string_view before = text.substr(0, open);
  if (trim_end(before).size() == before.size()) return text;
  if (number) *number = text.substr(open + 1, text.size() - open - 2);
  return trim_end(before);
}

bool has_scene_number(std::string_view text) {
  return drop_scene_number(text).size() != trim_end(text).size();
}

bool ends_continued(std::string_view text) {
  return text.size() >= kContinuedMark.size() &&
         starts_with_ascii_nocase(text.substr(text.size() - kContinuedMark.size()), kContinuedMark);
}

bool ends_like_cue_mark(std::string_view text) {
  return (!text.empty() && text.back() == '^') || ends_continued(text);
}

// Strips the dual mark and a "(CONT'D)" from a cue, unless an escape keeps them.
std::string_view read_cue(std::string_view text, bool& dual) {
  dual = false;
  if (!text.empty() && text.back() == '^') {
    dual = true;
    text = trim_end(text.substr(0, text.size() - 1));
  }
  if (take_end_escape(ElementType::Character, text)) return text;
  if (ends_continued(text)) text = trim_end(text.substr(0, text.size() - kContinuedMark.size()));
  take_end_escape(ElementType::Character, text);
  return text;
}

// Takes a trailing scene number off into `number`, unless an escape keeps it as part of
// the heading.
std::string_view read_heading(std::string_view text, std::optional<std::string>& number) {
  std::string_view whole = trim(text);
  if (take_end_escape(ElementType::SceneHeading, whole)) return whole;
  // The number goes before the leading trim so that an empty numbered heading
  // (". #3#") reads back empty.
  std::string_view written;
  std::string_view rest = trim(drop_scene_number(text, &written));
  if (!trim(written).empty()) number = std::string(trim(written));
  take_end_escape(ElementType::SceneHeading, rest);
  return rest;
}

// A line that reads as a section, synopsis, page break or centred line: it is printed
// (or hidden) by its marks and is never a cue, a heading or a transition.
bool is_line_mark(std::string_view line) {
  if (line.empty()) return false;
  return line.front() == '#' || line.front() == '=' ||
         (line.front() == '>' && line.size() > 1 && line.back() == '<');
}

// A cue may end in an extension the writer types in any case: "PETE (cont'd)".
bool is_cue_in_capitals(std::string_view line) {
  std::string_view name = line;
  if (!name.empty() && name.back() == '^') name = trim_end(name.substr(0, name.size() - 1));
  if (!name.empty() && name.back() == ')') {
    const std::size_t open = name.rfind('(');
    if (open != std::string_view::npos && open > 0) name = trim_end(name.substr(0, open));
  }
  return !name.empty() && is_in_capitals(name);
}

// The tabs that indent a line of action.
std::string_view leading_tabs(std::string_view raw) {
  std::size_t n = 0;
  while (n < raw.size() && raw[n] == '\t') ++n;
  return raw.substr(0, n);
}

// The type the writer gave a line, judged by its marker alone.
ElementType written_type(std::string_view line) {
  if (is_dialogue_escape(line)) return ElementType::Dialogue;
  if (is_line_mark(line)) return ElementType::Action;
  switch (line.front()) {
    case '.':
      return ElementType::SceneHeading;
    case '!':
      return ElementType::Action;
    case '@':
      return ElementType::Character;
    case '~':
      return ElementType::Lyric;
    case '>':
      return ElementType::Transition;
    default:
      break;
  }
  return line.front() == '(' && line.back() == ')' ? ElementType::Parenthetical
                                                   : ElementType::Dialogue;
}

// A sidecar counts every element the writer wrote, but an empty dialogue leaves only
// an empty line, which reads as nothing. Text that has a sidecar is the writer's own
// output, so the run of empty lines before a line tells how many such elements were
// written there: each adds one line to the separation the writer puts between the
// lines around it. Counting them keeps every later element on its own language.
std::size_t empty_dialogues_before(std::optional<ElementType> previous, ElementType next,
                                   std::size_t blank_lines) {
  const auto gap = [](std::optional<ElementType> a, ElementType b) -> std::size_t {
    return is_separated(a, b) ? 1 : 0;
  };
  if (blank_lines <= gap(previous, next)) return 0;
  const std::size_t around =
      gap(previous, ElementType::Dialogue) + gap(ElementType::Dialogue, next);
  return blank_lines > around ? blank_lines - around : 0;
}

ElementList read_body_lines(const std::vector<std::string_view>& lines, std::size_t first,
                            const Sidecar* sidecar) {
  ElementList elements;
  std::size_t written_position = 0;
  std::size_t blank_run = 0;
  std::optional<ElementType> previous_written;
  // Whether the line before was a cue, parenthetical or dialogue line.
  bool in_speech = false;
  bool blank_before = true;
  // The last element is a paragraph of action that the next line may go on with.
  bool paragraph_open = false;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string_view line = trim(lines[i]);
    if (line.empty()) {
      paragraph_open = false;
      // A line of two spaces keeps a speech going, as an empty line of it.
      if (in_speech && lines[i].size() >= 2 &&
          lines[i].find_first_not_of(' ') == std::string_view::npos) {
        Element element;
        element.type = ElementType::Dialogue;
        elements.push_back(std::move(element));
        blank_run = 0;
        continue;
      }
      blank_before = true;
      in_speech = false;
      ++blank_run;
      continue;
    }
    if (sidecar) {
      const ElementType written = written_type(line);
      written_position += empty_dialogues_before(previous_written, written, blank_run);
      previous_written = written;
    }
    blank_run = 0;

    std::optional<ElementType> forced;
    std::string_view text = line;
    switch (line.front()) {
      case '.':
        // An ellipsis keeps its dots; only a single escaped dot loses one. Inside a
        // speech a leading dot is text (".45 caliber").
        if (line.starts_with("...") || in_speech) break;
        text.remove_prefix(1);
        if (line.size() < 2 || line[1] != '.') forced = ElementType::SceneHeading;
        break;
      case '\\':
        if (is_dialogue_escape(line)) forced = ElementType::Dialogue;
        break;
      case '!':
        forced = ElementType::Action;
        break;
      case '@':
        forced = ElementType::Character;
        break;
      case '~':
        forced = ElementType::Lyric;
        break;
      case '>':
        if (line.size() == 1 || line.back() != '<') forced = ElementType::Transition;
        break;
      case '#':
      case '=':
        break;
      default:
        break;
    }
    if (forced && *forced != ElementType::SceneHeading) text.remove_prefix(1);
    // What the writer forced to be action is never read as a line mark.
    const bool forced_action = forced == ElementType::Action;

    ElementType type = ElementType::Action;
    if (forced) {
      type = *forced;
    } else if (line.front() == '>') {
      // A centred line: never a cue or a line of dialogue.
      type = ElementType::Action;
    } else if (line.front() == '(' && line.back() == ')') {
      type = ElementType::Parenthetical;
    } else if (in_speech) {
      // A line straight after a speech line continues the speech: hand-written
      // speeches run over several lines, and the writer puts consecutive dialogue
      // elements on consecutive lines.
      type = ElementType::Dialogue;
    } else if (is_line_mark(line)) {
      type = ElementType::Action;
    } else if (looks_like_scene_heading(line)) {
      type = ElementType::SceneHeading;
    } else if (looks_like_transition(line)) {
      type = ElementType::Transition;
    } else if (blank_before && is_cue_in_capitals(line) && i + 1 < lines.size() &&
               !is_blank(lines[i + 1])) {
      type = ElementType::Character;
    }

    Element element;
    element.type = type;
    bool dual = false;
    switch (type) {
      case ElementType::Parenthetical:
        text = trim(text);
        if (!text.empty() && text.front() == '(') text.remove_prefix(1);
        if (!text.empty() && text.back() == ')') text.remove_suffix(1);
        text = trim(text);
        break;
      case ElementType::Character:
        text = read_cue(trim(text), dual);
        break;
      case ElementType::SceneHeading:
        text = read_heading(text, element.number);
        break;
      case ElementType::Transition:
        text = trim(text);
        take_end_escape(ElementType::Transition, text);
        break;
      default:
        text = trim(text);
        break;
    }
    if (type == ElementType::Action) {
      std::string_view tabs = leading_tabs(
          forced_action ? trim_end(lines[i]).substr(lines[i].find('!') + 1) : lines[i]);
      // A line straight under a line of action goes on with its paragraph; there a
      // sign at the start of the line marks nothing. The writer's own text forces every
      // such line, and text it wrote before had none: an unforced line there is a
      // paragraph of its own.
      if (paragraph_open && (forced_action || (!sidecar && !is_line_mark(line)))) {
        std::string& paragraph = elements.back().text;
        paragraph += '\n';
        paragraph += tabs;
        paragraph += text;
        continue;
      }
      element.text = std::string(tabs);
      if (forced_action && is_line_mark(text)) element.text += '\\';
      element.text += text;
      paragraph_open = !is_line_mark(forced_action ? std::string_view(element.text) : line);
    } else {
      element.text = std::string(text);
    }
    element.dual = dual;
    if (sidecar) {
      const std::size_t position = written_position++;
      const auto found = sidecar->lang.find(position);
      if (found != sidecar->lang.end() && !found->second.empty()) element.lang = found->second;
      if (const auto mark = sidecar->revision.find(position); mark != sidecar->revision.end()) {
        element.revision = mark->second;
      }
      if (const auto gap = sidecar->deleted_before.find(position);
          gap != sidecar->deleted_before.end()) {
        element.deleted_before = gap->second;
      }
    }
    if (type != ElementType::Action) paragraph_open = false;
    elements.push_back(std::move(element));
    in_speech = is_speech_type(type);
    blank_before = false;
  }
  return make_ids_unique(std::move(elements));
}

// ---- title page -------------------------------------------------------------

enum class TitleKey { Title, Field };

struct KeyAlias {
  std::string_view alias;
  TitleKey kind;
  std::optional<std::string> TitlePage::*member;
};

constexpr KeyAlias kKeyAliases[] = {
    {"title", TitleKey::Title, nullptr},
    {"credit", TitleKey::Field, &TitlePage::credit},
    {"author", TitleKey::Field, &TitlePage::author},
    {"authors", TitleKey::Field, &TitlePage::author},
    {"source", TitleKey::Field, &TitlePage::source},
    {"draft date", TitleKey::Field, &TitlePage::draft_date},
    {"date", TitleKey::Field, &TitlePage::draft_date},
    {"contact", TitleKey::Field, &TitlePage::contact},
    {"copyright", TitleKey::Field, &TitlePage::copyright},
    {"notes", TitleKey::Field, &TitlePage::notes},
};

// `key` is null for a key the record does not name; `name` is the key as written.
struct KeyLine {
  const KeyAlias* key;
  std::string_view name;
  std::string_view value;
};

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "Key: value" where the key is ASCII letters and spaces and names a known alias.
std::optional<KeyLine> parse_key_line(std::string_view line) {
  line = trim(line);
  if (line.empty() || !is_ascii_letter(line.front())) return std::nullopt;
  std::size_t end = 0;
  while (end < line.size() && (is_ascii_letter(line[end]) || line[end] == ' ')) ++end;
  if (end == line.size() || line[end] != ':') return std::nullopt;
  std::string key(line.substr(0, end));
  while (!key.empty() && key.back() == ' ') key.pop_back();
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string_view name = trim(line.substr(0, end));
  for (const KeyAlias& alias : kKeyAliases) {
    if (alias.alias == key) return KeyLine{&alias, name, trim(line.substr(end + 1))};
  }
  if (name.empty()) return std::nullopt;
  return KeyLine{nullptr, name, trim(line.substr(end + 1))};
}

void append_value(std::optional<std::string>& field, std::string_view value) {
  if (value.empty()) return;
  if (field) {
    *field += '\n';
    *field += value;
  } else {
    field = std::string(value);
  }
}

void write_title_value(std::string& block, std::string_view key,
                       const std::optional<std::string>& value) {
  if (!value) return;
  const std::string_view trimmed = trim(*value);
  if (trimmed.empty()) return;
  const auto lines = split_lines(trimmed);
  if (!block.empty()) block += '\n';
  block += key;
  block += ':';
  if (lines.size() == 1) {
    block += ' ';
    block += lines.front();
    return;
  }
  for (std::string_view line : lines) {
    // A blank line would end the block on reading and spill the rest of the title
    // page into the script, so it is left out.
    if (is_blank(line)) continue;
    block += "\n    ";
    block += line;
  }
}

}  // namespace

FountainBody write_fountain_body(const ElementList& elements) {
  return write_body(elements, nullptr);
}

std::string write_title_page_block(std::string_view title, const std::optional<TitlePage>& page) {
  std::string block;
  write_title_value(block, "Title", std::string(title));
  if (page) {
    for (const auto& field : kTitlePageFields)
      write_title_value(block, field.label, (*page).*field.member);
    for (const TitlePageEntry& entry : page->more) write_title_value(block, entry.key, entry.value);
  }
  return block;
}

std::string write_fountain_file(const ElementList& elements, std::string_view title,
                                const std::optional<TitlePage>& title_page, bool scene_numbers) {
  Printer printer({scene_numbers, true});
  // The blank script (one empty heading, the editor's start) is an empty script: it writes
  // no element line, so an empty file or a title page alone reads back as it was.
  const bool blank = elements.size() == 1 && elements.front().type == ElementType::SceneHeading &&
                     is_blank(elements.front().text);
  const ElementList none;
  std::string body = write_body(blank ? none : elements, &printer).text;
  std::string block = write_title_page_block(title, title_page);
  if (block.empty()) return body;
  block += "\n\n";
  block += body;
  return block;
}

ElementList read_fountain_body(std::string_view text, const Sidecar* sidecar) {
  const std::optional<std::string> mended = mended_utf8(text);
  return read_body_lines(split_lines(mended ? *mended : text), 0, sidecar);
}

FountainFile read_fountain_file(std::string_view text) {
  FountainFile file;
  const std::optional<std::string> mended = mended_utf8(text);
  const auto lines = split_lines(mended ? std::string_view(*mended) : text);
  std::size_t body_start = 0;
  // A title page opens with a key the record names; below it any key starts a field.
  if (const auto opening = parse_key_line(lines.front()); opening && opening->key) {
    std::optional<std::string> title;
    TitlePage page;
    const KeyAlias* current = nullptr;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t own = kNone;  // the writer's own field being read
    std::size_t i = 0;
    for (; i < lines.size() && !is_blank(lines[i]); ++i) {
      const std::string_view line = lines[i];
      std::string_view value;
      std::size_t first = 0;
      const auto key_line =
          is_unicode_space(next_code_point(line, first)) ? std::nullopt : parse_key_line(line);
      if (key_line) {
        current = key_line->key;
        value = key_line->value;
        own = kNone;
        if (!current) {
          own = page.more.size();
          page.more.push_back({std::string(key_line->name), {}});
        }
      } else {
        value = trim(line);
      }
      if (own != kNone) {
        std::optional<std::string> field;
        if (!page.more[own].value.empty()) field = page.more[own].value;
        append_value(field, value);
        page.more[own].value = field.value_or("");
        continue;
      }
      if (!current) continue;
      switch (current->kind) {
        case TitleKey::Title:
          append_value(title, value);
          break;
        case TitleKey::Field:
          append_value(page.*(current->member), value);
          break;
      }
    }
    body_start = i;
    file.title = std::move(title);
    TitlePage clean = clean_title_page(page);
    if (!title_page_is_empty(clean)) file.title_page = std::move(clean);
  }
  file.elements = read_body_lines(lines, body_start, nullptr);
  return file;
}

}  // namespace fennel
