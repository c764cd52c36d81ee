#include "fennel/fdx.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "fennel/printing.h"
#include "fennel/revisions.h"
#include "fennel/text.h"

namespace fennel {

namespace {

// The paragraph attribute naming the title page field of a line fennel wrote.
constexpr std::string_view kFieldAttribute = "FennelField";
constexpr std::string_view kTitleField = "Title";
// What Final Draft's own file has no place for: where deleted elements were, a set's date.
constexpr std::string_view kDeletedAttribute = "FennelDeletedBefore";
constexpr std::string_view kDateAttribute = "FennelDate";

// ---------------------------------------------------------------------------
// Writing

std::string_view paragraph_type(ElementType type) {
  switch (type) {
    case ElementType::SceneHeading:
      return "Scene Heading";
    case ElementType::Action:
      return "Action";
    case ElementType::Character:
      return "Character";
    case ElementType::Parenthetical:
      return "Parenthetical";
    case ElementType::Dialogue:
      return "Dialogue";
    case ElementType::Transition:
      return "Transition";
    case ElementType::Lyric:
      return "Singing";
  }
  return "Action";
}

// XML 1.0 allows tab, line feed and carriage return among the control characters, and
// no U+FFFE or U+FFFF; a file holding any other would not open anywhere.
bool is_xml_char(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) {
      const char32_t code_point = next_code_point(text, pos);
      if (is_xml_char(code_point)) append_utf8(out, code_point);
      continue;
    }
    ++pos;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

std::string_view style_name(std::uint8_t style) {
  static constexpr std::string_view kNames[] = {
      "",          "Italic",           "Bold",           "Bold+Italic",
      "Underline", "Italic+Underline", "Bold+Underline", "Bold+Italic+Underline",
  };
  return kNames[style & kStyleMask];
}

// `revision`: the RevisionID each run carries, when the script has revision sets.
void open_run(std::string& out, std::optional<int> revision) {
  out += "<Text";
  if (revision) {
    out += " RevisionID=\"";
    out += std::to_string(*revision);
    out += '"';
  }
}

// One Text run per stretch of one style.
void append_runs(std::string& out, std::string_view text, const std::vector<std::uint8_t>& styles,
                 std::optional<int> revision) {
  if (styles.size() != text.size()) {
    open_run(out, revision);
    out += '>';
    append_escaped(out, text);
    out += "</Text>";
    return;
  }
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && styles[end] == styles[i]) ++end;
    const std::string_view style = style_name(styles[i]);
    open_run(out, revision);
    if (!style.empty()) {
      out += " Style=\"";
      out += style;
      out += '"';
    }
    out += '>';
    append_escaped(out, text.substr(i, end - i));
    out += "</Text>";
    i = end;
  }
}

struct ParagraphForm {
  std::string_view alignment;
  bool new_page = false;
  std::optional<std::string> number;  // a heading's written scene number
  // The title page field a line belongs to, so that the file reads back into the same
  // fields; Final Draft itself keeps its title page as free lines.
  std::string_view field;
  std::optional<int> revision;  // RevisionID of the runs, when the script has sets
  std::optional<int> deleted_before;
};

void append_paragraph(std::string& out, std::size_t indent, std::string_view type,
                      const ParagraphForm& form, std::string_view text,
                      const std::vector<std::uint8_t>& styles = {}) {
  out.append(indent, ' ');
  out += "<Paragraph Type=\"";
  out += type;
  out += '"';
  if (!form.alignment.empty()) {
    out += " Alignment=\"";
    out += form.alignment;
    out += '"';
  }
  if (form.number) {
    out += " Number=\"";
    append_escaped(out, *form.number);
    out += '"';
  }
  if (form.new_page) out += " StartsNewPage=\"Yes\"";
  if (!form.field.empty()) {
    out += ' ';
    out += kFieldAttribute;
    out += "=\"";
    append_escaped(out, form.field);
    out += '"';
  }
  if (form.deleted_before) {
    out += ' ';
    out += kDeletedAttribute;
    out += "=\"" + std::to_string(*form.deleted_before) + '"';
  }
  out += ">\n";
  out.append(indent + 2, ' ');
  if (text.empty()) {
    open_run(out, form.revision);
    out += "></Text>";
  } else {
    append_runs(out, text, styles, form.revision);
  }
  out += "\n";
  out.append(indent, ' ');
  out += "</Paragraph>\n";
}

// A title page line as Final Draft shows it: its marks turned into styles.
void append_title_paragraph(std::string& out, std::string_view alignment, std::string_view field,
                            std::string_view line) {
  Printer printer({false, false});
  PrintedElement printed =
      printer.next(Element{ElementType::Dialogue, std::string(line), {}, false, {}});
  if (!is_printed(printed.role)) return;
  append_paragraph(out, 4, "General", {alignment, false, std::nullopt, field}, printed.text,
                   printed.styles);
}

// Each line of a value is a paragraph of its own, so a two-line title or a three-line
// address keeps its lines.
void append_title_value(std::string& out, std::string_view alignment, std::string_view field,
                        const std::optional<std::string>& value) {
  if (!value || is_blank(*value)) return;
  for (std::string_view line : split_value_lines(*value)) {
    append_title_paragraph(out, alignment, field, line);
  }
}

void append_title_page(std::string& out, std::string_view title,
                       const std::optional<TitlePage>& page) {
  const bool has_title = !is_blank(title);
  if (!has_title && title_page_is_empty(page)) return;
  const std::size_t start = out.size();
  out += "  <TitlePage>\n    <Content>\n";
  const std::size_t empty_size = out.size();
  if (has_title) append_title_value(out, "Center", kTitleField, std::string(title));
  if (page) {
    for (const TitlePageField& f : kTitlePageFields) {
      const bool centred = f.member == &TitlePage::credit || f.member == &TitlePage::author ||
                           f.member == &TitlePage::source;
      append_title_value(out, centred ? "Center" : "Left", f.label, (*page).*f.member);
    }
    for (const TitlePageEntry& entry : page->more) {
      append_title_value(out, "Left", entry.key, entry.value);
    }
  }
  if (out.size() == empty_size) {
    out.resize(start);
    return;
  }
  out += "    </Content>\n  </TitlePage>\n";
}

// ---------------------------------------------------------------------------
// Reading. pugixml builds the tree; it detects UTF-16 and UTF-32 by their byte order
// marks or first characters and Latin-1 by the declaration, never expands the
// document type's entities, and keeps the part it parsed before a fault. Entities are
// decoded here rather than by pugixml so that a reference to NUL cannot cut a string
// short, and unknown ones stay as written.

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A character reference starting at `pos` (just after "&#"), or nothing. References
// that name no Unicode scalar value are left as written, like unknown named entities;
// NUL, which no text may hold, reads as the replacement character.
std::optional<std::pair<char32_t, std::size_t>> character_reference(std::string_view s,
                                                                    std::size_t pos) {
  bool hex = pos < s.size() && (s[pos] == 'x');
  std::size_t i = hex ? pos + 1 : pos;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  bool too_large = false;
  while (i < s.size() && (hex ? is_hex_digit(s[i]) : is_ascii_digit(s[i]))) {
    char c = s[i];
    std::uint32_t digit = is_ascii_digit(c) ? static_cast<std::uint32_t>(c - '0')
                                            : static_cast<std::uint32_t>(ascii_lower(c) - 'a' + 10);
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF) {
      too_large = true;
      value = 0x110000;  // keeps the arithmetic bounded while the digits run on
    }
    ++digits;
    ++i;
  }
  if (digits == 0 || i >= s.size() || s[i] != ';') return std::nullopt;
  if (too_large || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  if (value == 0) value = 0xFFFD;
  return std::pair{static_cast<char32_t>(value), i + 1};
}

void append_decoded(std::string& out, std::string_view s) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {{
      {"amp;", '&'},
      {"lt;", '<'},
      {"gt;", '>'},
      {"quot;", '"'},
      {"apos;", '\''},
  }};
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t amp = s.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(s.substr(pos));
      return;
    }
    out.append(s.substr(pos, amp - pos));
    pos = amp + 1;
    if (pos < s.size() && s[pos] == '#') {
      if (auto reference = character_reference(s, pos + 1)) {
        append_utf8(out, reference->first);
        pos = reference->second;
        continue;
      }
    } else {
      bool named = false;
      for (const auto& [name, c] : kNamed) {
        if (s.substr(pos, name.size()) == name) {
          out += c;
          pos += name.size();
          named = true;
          break;
        }
      }
      if (named) continue;
    }
    out += '&';
  }
}

// Text that is not declared otherwise is taken as UTF-8, and what is not valid UTF-8
// reads as U+FFFD, as everywhere else a file is read.
std::string valid_text(std::string_view text) {
  return encode_utf8(decode_utf8(text));
}

// A node's own text: its character data, entity-decoded, and its CDATA sections as
// they stand. The text of elements inside it does not count.
std::string own_text(const pugi::xml_node& node) {
  std::string raw;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata) {
      append_decoded(raw, child.value());
    } else if (child.type() == pugi::node_cdata) {
      raw += child.value();
    }
  }
  return raw;
}

// The last of repeated attributes wins; nothing when the attribute is absent.
std::optional<std::string> attribute(const pugi::xml_node& node, std::string_view name) {
  std::optional<std::string> value;
  for (const pugi::xml_attribute& attr : node.attributes()) {
    if (name == attr.name()) {
      value.emplace();
      append_decoded(*value, attr.value());
    }
  }
  if (value) *value = valid_text(*value);
  return value;
}

std::uint8_t style_of_run(const pugi::xml_node& run) {
  const std::optional<std::string> style = attribute(run, "Style");
  if (!style) return 0;
  std::uint8_t bits = 0;
  std::string_view rest = *style;
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+');
    const std::string_view name = trim(rest.substr(0, plus));
    if (name == "Bold") bits |= kStyleBold;
    if (name == "Italic") bits |= kStyleItalic;
    if (name == "Underline") bits |= kStyleUnderline;
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  return bits;
}

// A paragraph's characters and the style of each; line breaks kept as line feeds.
struct StyledText {
  std::string plain;
  std::vector<std::uint8_t> styles;  // empty when no byte is styled
};

StyledText paragraph_runs(const pugi::xml_node& paragraph) {
  StyledText out;
  bool has_text_child = false;
  bool styled = false;
  auto add = [&](std::string_view raw, std::uint8_t style) {
    // What no file can hold is left out here, so that the text reads the same once written.
    const std::string text = valid_text(raw);
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t start = pos;
      const char32_t c = next_code_point(text, pos);
      if (!is_xml_char(c)) continue;
      if (c == '\r' && pos < text.size() && text[pos] == '\n') continue;
      if (c == '\r') {
        out.plain += '\n';
        out.styles.push_back(style);
        continue;
      }
      out.plain.append(text, start, pos - start);
      out.styles.insert(out.styles.end(), pos - start, style);
    }
    styled = styled || style != 0;
  };
  for (const pugi::xml_node& child : paragraph.children("Text")) {
    has_text_child = true;
    add(own_text(child), style_of_run(child));
  }
  if (!has_text_child) add(own_text(paragraph), 0);
  if (!styled) out.styles.clear();
  return out;
}

// The lines of a paragraph as Fountain inline text, each with what would read as a mark
// escaped and the runs' styles as emphasis; `tabs` keeps the tabs that indent a line.
std::vector<std::string> paragraph_lines(const pugi::xml_node& paragraph, bool tabs) {
  StyledText runs = paragraph_runs(paragraph);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos <= runs.plain.size()) {
    std::size_t end = runs.plain.find('\n', pos);
    if (end == std::string::npos) end = runs.plain.size();
    std::size_t from = pos;
    std::string line;
    if (tabs) {
      while (from < end && runs.plain[from] == '\t') ++from;
      line.assign(from - pos, '\t');
    }
    std::vector<std::uint8_t> styles;
    if (!runs.styles.empty()) {
      styles.assign(runs.styles.begin() + static_cast<std::ptrdiff_t>(from),
                    runs.styles.begin() + static_cast<std::ptrdiff_t>(end));
    }
    const std::string text =
        marked_text(std::string_view(runs.plain).substr(from, end - from), std::move(styles));
    line = text.empty() ? std::string() : line + text;
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
  return lines;
}

// Text of a paragraph as Fountain inline text: its Text children's own text, else its own,
// with what would read as a mark escaped and the runs' styles as emphasis; line breaks read
// as spaces.
std::string paragraph_text(const pugi::xml_node& paragraph) {
  StyledText runs = paragraph_runs(paragraph);
  std::replace(runs.plain.begin(), runs.plain.end(), '\n', ' ');
  return marked_text(runs.plain, std::move(runs.styles));
}

// An action keeps its lines and the tabs that indent them. A sign that opens a line mark
// marks nothing after the first line, so it needs no escape there.
std::string action_text(const pugi::xml_node& paragraph) {
  std::string text;
  for (const std::string& line : paragraph_lines(paragraph, true)) {
    if (!text.empty()) {
      text += '\n';
      std::size_t tabs = 0;
      while (tabs < line.size() && line[tabs] == '\t') ++tabs;
      if (tabs + 1 < line.size() && line[tabs] == '\\' &&
          std::string_view("#=>").find(line[tabs + 1]) != std::string_view::npos) {
        text.append(line, 0, tabs);
        text.append(line, tabs + 1);
        continue;
      }
    }
    text += line;
  }
  return text;
}

// Whether `bytes` are UTF-16, by the byte-order mark or the first "<"; true in
// `big_endian` when the high byte comes first.
bool is_utf16(std::string_view bytes, bool& big_endian) {
  if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)) || bytes.starts_with("\xFF\xFE\0\0")) {
    return false;  // UTF-32, which pugixml reads itself
  }
  big_endian = bytes.starts_with("\xFE\xFF") || bytes.starts_with(std::string_view("\0<", 2));
  return big_endian || bytes.starts_with("\xFF\xFE") ||
         bytes.starts_with(std::string_view("<\0", 2));
}

// UTF-16 is turned into UTF-8 before parsing, so that a damaged file can be mended in
// the same text the parser reports its place in. Unpaired surrogates and NUL read as
// U+FFFD; an odd last byte is dropped.
std::string utf8_from_utf16(std::string_view bytes, bool big_endian) {
  if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE")) bytes.remove_prefix(2);
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    append_utf8(out, c);
  }
  return out;
}

// pugixml's strings end at a NUL byte, so one in the text is replaced before parsing
// and the rest of its text is not lost.
std::string without_nul(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\0') {
      out += "\uFFFD";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<ElementType> type_of_paragraph(std::string_view type) {
  static constexpr std::array<std::pair<std::string_view, ElementType>, 11> kTypes = {{
      {"Scene Heading", ElementType::SceneHeading},
      {"Action", ElementType::Action},
      {"General", ElementType::Action},
      {"Shot", ElementType::Action},
      {"Cast List", ElementType::Action},
      {"Character", ElementType::Character},
      {"Parenthetical", ElementType::Parenthetical},
      {"Dialogue", ElementType::Dialogue},
      {"Transition", ElementType::Transition},
      {"Singing", ElementType::Lyric},
      {"Lyrics", ElementType::Lyric},
  }};
  for (const auto& [name, element_type] : kTypes) {
    if (name == type) return element_type;
  }
  return std::nullopt;
}

// A revision set's id: a whole number from 1; nothing for 0 (unrevised) or anything else.
std::optional<int> set_id_attribute(const pugi::xml_node& node, std::string_view name) {
  const std::optional<std::string> value = attribute(node, name);
  if (!value || value->empty() || value->size() > 6) return std::nullopt;
  int id = 0;
  for (const char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id >= 1 ? std::optional<int>(id) : std::nullopt;
}

// "#8E8EB8B8E5E5" (or "#8eb8e5") read back as "#8eb8e5"; empty for anything else.
std::string color_from_fdx(std::string_view color) {
  const bool wide = color.size() == 13;
  if (color.empty() || color[0] != '#' || (!wide && color.size() != 7)) return {};
  std::string out = "#";
  for (std::size_t i = 1; i < color.size(); i += wide ? 4 : 2) {
    for (std::size_t k = i; k < i + 2; ++k) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(color[k])));
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
      out += c;
    }
  }
  return out;
}

std::optional<Element> read_paragraph(const pugi::xml_node& paragraph) {
  std::optional<ElementType> type;
  if (auto name = attribute(paragraph, "Type")) type = type_of_paragraph(*name);
  std::string text =
      !type || *type == ElementType::Action ? action_text(paragraph) : paragraph_text(paragraph);
  if (!type) {
    if (text.empty()) return std::nullopt;
    type = ElementType::Action;
  }
  Element element;
  element.type = *type;
  if (*type == ElementType::SceneHeading)
    element.number = written_scene_number(attribute(paragraph, "Number"));
  // A paragraph revised in part is marked whole, with the latest set among its runs.
  for (const pugi::xml_node& run : paragraph.children("Text")) {
    if (const std::optional<int> id = set_id_attribute(run, "RevisionID")) {
      element.revision = std::max(element.revision.value_or(0), *id);
    }
  }
  element.deleted_before = set_id_attribute(paragraph, kDeletedAttribute);
  element.text = *type == ElementType::Parenthetical ? std::string(trim(strip_parentheses(text)))
                                                     : std::move(text);
  return element;
}

// Every Paragraph below `block`, at any depth, in document order, without recursion:
// a damaged file can nest arbitrarily deep.
std::vector<pugi::xml_node> paragraphs_within(const pugi::xml_node& block) {
  std::vector<pugi::xml_node> found;
  pugi::xml_node node = block.first_child();
  while (node && node != block) {
    if (node.type() == pugi::node_element && std::string_view(node.name()) == "Paragraph") {
      found.push_back(node);
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != block && !node.next_sibling()) node = node.parent();
    if (node != block) node = node.next_sibling();
  }
  return found;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// ---------------------------------------------------------------------------
// Title page guess. Patterns are matched on code points, case-insensitively for ASCII
// letters, with word boundaries between ASCII word characters and everything else.

bool is_word(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
char32_t lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

bool boundary(const std::u32string& s, std::size_t pos) {
  bool before = pos > 0 && is_word(s[pos - 1]);
  bool after = pos < s.size() && is_word(s[pos]);
  return before != after;
}

// End of `words` matched at `pos`; a space in `words` matches any run of white space.
std::size_t match_words(const std::u32string& s, std::size_t pos, std::string_view words) {
  for (char w : words) {
    if (w == ' ') {
      if (pos >= s.size() || !is_unicode_space(s[pos])) return kNone;
      while (pos < s.size() && is_unicode_space(s[pos])) ++pos;
    } else {
      if (pos >= s.size() || lower(s[pos]) != static_cast<char32_t>(w)) return kNone;
      ++pos;
    }
  }
  return pos;
}

bool contains_word(const std::u32string& s, std::string_view words) {
  for (std::size_t pos = 0; pos < s.size(); ++pos) {
    if (!boundary(s, pos)) continue;
    std::size_t end = match_words(s, pos, words);
    if (end != kNone && boundary(s, end)) return true;
  }
  return false;
}

bool contains(const std::u32string& s, std::string_view text) {
  for (std::size_t pos = 0; pos < s.size(); ++pos) {
    if (match_words(s, pos, text) != kNone) return true;
  }
  return false;
}

std::size_t skip_space(const std::u32string& s, std::size_t pos) {
  while (pos < s.size() && is_unicode_space(s[pos])) ++pos;
  return pos;
}

struct ByLine {
  std::string credit;
  std::optional<std::string> name;
};

std::optional<ByLine> match_by_line(std::string_view line) {
  static constexpr std::string_view kLeads[] = {"written",  "screenplay", "screen story", "story",
                                                "teleplay", "created",    "adapted"};
  std::u32string s = decode_utf8(line);
  std::size_t start = skip_space(s, 0);
  std::vector<std::size_t> candidates;
  for (std::string_view lead : kLeads) {
    std::size_t end = match_words(s, start, lead);
    if (end == kNone || end >= s.size() || !is_unicode_space(s[end])) continue;
    candidates.push_back(skip_space(s, end));
  }
  candidates.push_back(start);
  for (std::size_t at : candidates) {
    std::size_t end = match_words(s, at, "by");
    if (end == kNone || (end < s.size() && is_word(s[end]))) continue;
    std::size_t name_start = skip_space(s, end);
    std::string name(trim(encode_utf8(std::u32string_view(s).substr(name_start))));
    if (name.empty()) return ByLine{std::string(trim(line)), std::nullopt};
    return ByLine{std::string(trim(encode_utf8(std::u32string_view(s).substr(0, name_start)))),
                  std::move(name)};
  }
  return std::nullopt;
}

bool is_source_line(const std::u32string& s) {
  return contains_word(s, "based on") || contains_word(s, "adapted from");
}

bool is_copyright_line(const std::u32string& s) {
  if (s.find(U'\u00A9') != std::u32string::npos || contains(s, "(c)")) return true;
  std::size_t start = skip_space(s, 0);
  std::size_t end = match_words(s, start, "copyright");
  if (end != kNone && boundary(s, end)) return true;
  return contains_word(s, "all rights reserved");
}

std::size_t digit_run(const std::u32string& s, std::size_t pos) {
  std::size_t end = pos;
  while (end < s.size() && is_digit(s[end])) ++end;
  return end - pos;
}

bool is_date_separator(char32_t c) {
  return c == '/' || c == '.' || c == '-';
}

bool is_date_line(const std::u32string& s) {
  if (contains_word(s, "draft") || contains_word(s, "revision") || contains_word(s, "revised")) {
    return true;
  }
  for (std::size_t pos = 0; pos < s.size(); ++pos) {
    if (!is_digit(s[pos]) || (pos > 0 && is_word(s[pos - 1]))) continue;
    std::size_t run = digit_run(s, pos);
    std::size_t after = pos + run;
    bool word_ends = after >= s.size() || !is_word(s[after]);
    if (run == 4 && word_ends && s[pos] == '1' && s[pos + 1] == '9') return true;
    if (run == 4 && word_ends && s[pos] == '2' && s[pos + 1] == '0') return true;
    if (run > 2 || after >= s.size() || !is_date_separator(s[after])) continue;
    std::size_t second = after + 1;
    std::size_t run2 = digit_run(s, second);
    if (run2 < 1 || run2 > 2) continue;
    std::size_t sep2 = second + run2;
    if (sep2 >= s.size() || !is_date_separator(s[sep2])) continue;
    std::size_t run3 = digit_run(s, sep2 + 1);
    std::size_t end = sep2 + 1 + run3;
    if (run3 >= 2 && run3 <= 4 && (end >= s.size() || !is_word(s[end]))) return true;
  }
  return false;
}

// A phone number: a digit, at least seven digits, spaces, parentheses, dots or hyphens,
// and a final digit. Within each run of such characters only its outermost digits matter.
bool has_phone_number(const std::u32string& s) {
  auto in_class = [](char32_t c) {
    return is_digit(c) || is_unicode_space(c) || c == '(' || c == ')' || c == '.' || c == '-';
  };
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (!in_class(s[pos])) {
      ++pos;
      continue;
    }
    std::size_t first = kNone;
    std::size_t last = kNone;
    for (; pos < s.size() && in_class(s[pos]); ++pos) {
      if (!is_digit(s[pos])) continue;
      if (first == kNone) first = pos;
      last = pos;
    }
    if (first != kNone && last - first >= 8) return true;
  }
  return false;
}

bool is_contact_line(const std::u32string& s) {
  return s.find(U'@') != std::u32string::npos || contains(s, "www.") || contains(s, "http:") ||
         contains(s, "https:") || has_phone_number(s) || contains_word(s, "phone") ||
         contains_word(s, "email") || contains_word(s, "agent");
}

struct TitleLine {
  std::string text;
  bool centred = false;
  std::string field;  // the field fennel wrote the line for; empty in other files
};

void add_line(std::optional<std::string>& field, std::string_view line,
              std::string_view separator = "\n") {
  if (field) {
    *field += separator;
    *field += line;
  } else {
    field = std::string(line);
  }
}

// A title page whose every line names its field, as fennel writes it: read into the same
// fields.
void read_named_fields(const std::vector<TitleLine>& lines, FdxFile& file) {
  std::optional<std::string> title;
  TitlePage page;
  const std::string* previous = nullptr;
  for (const TitleLine& line : lines) {
    const bool same = previous && *previous == line.field;
    previous = &line.field;
    if (line.field == kTitleField) {
      add_line(title, line.text);
      continue;
    }
    const TitlePageField* known = nullptr;
    for (const TitlePageField& f : kTitlePageFields) {
      if (f.label == line.field) known = &f;
    }
    if (known) {
      add_line(page.*(known->member), line.text);
    } else if (same && !page.more.empty()) {
      page.more.back().value += '\n';
      page.more.back().value += line.text;
    } else {
      page.more.push_back({line.field, line.text});
    }
  }
  file.title = std::move(title);
  TitlePage cleaned = clean_title_page(page);
  if (!title_page_is_empty(cleaned)) file.title_page = std::move(cleaned);
}

void guess_title_page(const std::vector<TitleLine>& lines, FdxFile& file) {
  if (lines.empty()) return;
  file.title = lines.front().text;
  TitlePage page;

  std::size_t tail_start = 1;
  while (tail_start < lines.size() && lines[tail_start].centred) ++tail_start;
  std::vector<std::string_view> centred;
  for (std::size_t i = 1; i < tail_start; ++i) centred.push_back(lines[i].text);

  std::size_t by_index = kNone;
  std::optional<ByLine> by_line;
  for (std::size_t i = 0; i < centred.size() && !by_line; ++i) {
    by_line = match_by_line(centred[i]);
    if (by_line) by_index = i;
  }
  if (by_line) {
    for (std::size_t i = 0; i < by_index; ++i) add_line(page.notes, centred[i]);
    page.credit = by_line->credit;
    std::size_t next = by_index + 1;
    if (by_line->name) {
      page.author = *by_line->name;
    } else if (next < centred.size()) {
      page.author = std::string(centred[next++]);
    }
    for (; next < centred.size(); ++next) add_line(page.source, centred[next]);
  } else if (centred.size() == 1) {
    (is_source_line(decode_utf8(centred[0])) ? page.source : page.author) = std::string(centred[0]);
  } else if (centred.size() >= 2) {
    page.credit = std::string(centred[0]);
    page.author = std::string(centred[1]);
    for (std::size_t i = 2; i < centred.size(); ++i) add_line(page.source, centred[i]);
  }

  bool awaiting_author = false;
  for (std::size_t i = tail_start; i < lines.size(); ++i) {
    const std::string& line = lines[i].text;
    if (awaiting_author && !page.author) {
      page.author = line;
      awaiting_author = false;
      continue;
    }
    if (!page.credit) {
      if (auto tail_by = match_by_line(line)) {
        page.credit = tail_by->credit;
        if (tail_by->name) {
          page.author = *tail_by->name;
        } else {
          awaiting_author = true;
        }
        continue;
      }
    }
    std::u32string s = decode_utf8(line);
    if (is_source_line(s)) {
      add_line(page.source, line);
    } else if (is_copyright_line(s)) {
      add_line(page.copyright, line);
    } else if (utf16_length(line) <= 40 && is_date_line(s)) {
      add_line(page.draft_date, line, ", ");
    } else if (is_contact_line(s)) {
      add_line(page.contact, line);
    } else {
      add_line(page.notes, line);
    }
  }

  TitlePage cleaned = clean_title_page(page);
  if (!title_page_is_empty(cleaned)) file.title_page = std::move(cleaned);
}

// Mends the fault pugixml stopped at the way a forgiving reader reads past it, and
// says whether it did: a "<" that starts no markup is dropped; a closing tag of an
// element that is not open is dropped; a closing tag of one that is open, with others
// still open inside it, gets the innermost of those closed first (one per pass, so
// the next pass finds the next). Anything else stops the reading where it broke.
bool mend(std::string& text, const pugi::xml_document& xml, const pugi::xml_parse_result& fault) {
  const auto at = static_cast<std::size_t>(fault.offset);
  if (fault.status == pugi::status_unrecognized_tag) {
    if (at == 0 || at > text.size() || text[at - 1] != '<') return false;
    text.erase(at - 1, 1);
    return true;
  }
  if (fault.status != pugi::status_end_element_mismatch) return false;
  // At the end of the text the open elements are simply left open.
  if (at < 2 || at >= text.size() || text.compare(at - 2, 2, "</") != 0) return false;
  const std::size_t name_end = std::min(text.find_first_of("> \t\r\n", at), text.size());
  const std::string_view name = std::string_view(text).substr(at, name_end - at);
  // Every open element is on the path of last children from the top, and every
  // element on that path above an open one is open.
  std::vector<pugi::xml_node> path;
  for (pugi::xml_node node = xml.last_child(); node && node.type() == pugi::node_element;
       node = node.last_child()) {
    path.push_back(node);
  }
  std::size_t match = path.size();
  for (std::size_t i = path.size(); i-- > 0;) {
    if (name == path[i].name()) {
      match = i;
      break;
    }
  }
  if (match == path.size()) {
    const std::size_t gt = text.find('>', at);
    text.erase(at - 2, gt == std::string::npos ? std::string::npos : gt - at + 3);
    return true;
  }
  if (match + 1 >= path.size()) return false;
  text.insert(at - 2, "</" + std::string(path[match + 1].name()) + ">");
  return true;
}

}  // namespace

namespace {

// "#8eb8e5" as Final Draft writes colours, sixteen bits a channel: "#8E8EB8B8E5E5".
std::string fdx_color(std::string_view color) {
  std::string out = "#";
  for (std::size_t i = 1; i + 1 < color.size() && i < 7; i += 2) {
    for (int twice = 0; twice < 2; ++twice) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(color[i])));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(color[i + 1])));
    }
  }
  return out.size() == 13 ? out : "#FFFFFFFFFFFF";
}

void append_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_escaped(out, value);
  out += '"';
}

void append_revisions(std::string& out, const Revisions& revisions) {
  const int active = revisions.current.value_or(revisions.sets.back().id);
  out += "  <Revisions ActiveSet=\"" + std::to_string(active) + "\" Location=\"7.75\"";
  out += revisions.current ? " RevisionMode=\"Yes\"" : " RevisionMode=\"No\"";
  if (revisions.deleted_at_end) {
    out += " FennelDeletedAtEnd=\"" + std::to_string(*revisions.deleted_at_end) + '"';
  }
  out += ">\n";
  for (const RevisionSet& set : revisions.sets) {
    const std::string color = fdx_color(set.color);
    out += "    <Revision";
    append_attribute(out, "ID", std::to_string(set.id));
    append_attribute(out, "Name", set.name);
    append_attribute(out, "Color", color);
    append_attribute(out, "PageColor", color);
    append_attribute(out, "Mark", "*");
    if (!set.date.empty()) append_attribute(out, kDateAttribute, set.date);
    out += "/>\n";
  }
  out += "  </Revisions>\n";
}

std::string write_document(const ElementList& elements, std::string_view title,
                           const std::optional<TitlePage>& title_page, const Script* script) {
  const bool revised = script != nullptr && script->revisions && !script->revisions->sets.empty();
  // The paragraph each element was written as, for the locked pages.
  std::vector<std::size_t> paragraph_of;
  std::size_t paragraphs = 0;
  const bool locked_pages = script != nullptr && script->locked_pages;
  if (locked_pages) paragraph_of.reserve(elements.size());
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
      "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n"
      "  <Content>\n";
  // A paragraph's markup is about seventy bytes; reserving spares a long script the
  // copies of a growing string.
  std::size_t size = out.size() + 64;
  for (const Element& element : elements) size += element.text.size() + 72;
  out.reserve(size);
  std::vector<std::optional<DualSide>> pairing = dual_pairing(elements);
  bool block_open = false;
  auto close_block = [&] {
    out += "      </DualDialogue>\n      <Text></Text>\n    </Paragraph>\n";
    block_open = false;
  };
  // The marks of the text turn into Final Draft's own forms: emphasis into styled runs, a
  // centred line into a centred paragraph, a page break into the next paragraph's new
  // page. What the page does not print (notes, the boneyard, sections, synopses) is left
  // out, as a writer who cut it means.
  Printer printer({false, false});
  bool new_page = false;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (locked_pages) paragraph_of.push_back(paragraphs);
    PrintedElement printed = printer.next(elements[i]);
    if (printed.role == MarkRole::PageBreak) new_page = true;
    if (!is_printed(printed.role)) continue;
    ++paragraphs;
    bool paired = i < pairing.size() && pairing[i].has_value();
    // Each pair has a block of its own: the reader marks only the second cue of a
    // block, so a pair that followed another in the same block would come back single.
    bool starts_pair =
        paired && *pairing[i] == DualSide::Left && (i == 0 || pairing[i - 1] != DualSide::Left);
    if (block_open && (!paired || starts_pair)) close_block();
    if (paired && !block_open) {
      out += std::exchange(new_page, false)
                 ? "    <Paragraph Type=\"General\" StartsNewPage=\"Yes\">\n      <DualDialogue>\n"
                 : "    <Paragraph Type=\"General\">\n      <DualDialogue>\n";
      block_open = true;
    }
    if (elements[i].type == ElementType::Parenthetical) {
      printed.text = "(" + printed.text + ")";
      if (!printed.styles.empty()) {
        printed.styles.insert(printed.styles.begin(), 0);
        printed.styles.push_back(0);
      }
    }
    ParagraphForm form{printed.role == MarkRole::Centred ? "Center" : "",
                       std::exchange(new_page, false), elements[i].number};
    if (revised) {
      form.revision = elements[i].revision.value_or(0);
      form.deleted_before = elements[i].deleted_before;
    }
    append_paragraph(out, block_open ? 8 : 4, paragraph_type(elements[i].type), form, printed.text,
                     printed.styles);
  }
  if (block_open) close_block();
  out += "  </Content>\n";
  append_title_page(out, title, title_page);
  if (revised) append_revisions(out, *script->revisions);
  if (script != nullptr && script->scene_numbers_locked) {
    out += "  <SceneNumbers Locked=\"Yes\"/>\n";
  }
  if (locked_pages) {
    out += "  <LockedPages>\n";
    for (const LockedPage& page : *script->locked_pages) {
      std::size_t at = page.at;
      // By id first: positions go stale as the script is edited.
      if (page.id) {
        const auto found = std::find_if(elements.begin(), elements.end(),
                                        [&](const Element& e) { return e.id == page.id; });
        if (found != elements.end()) at = static_cast<std::size_t>(found - elements.begin());
      }
      if (at >= elements.size()) continue;
      out += "    <LockedPage";
      append_attribute(out, "Number", page.number);
      append_attribute(out, "Paragraph", std::to_string(paragraph_of[at]));
      if (page.line > 0) append_attribute(out, "Line", std::to_string(page.line));
      out += "/>\n";
    }
    out += "  </LockedPages>\n";
  }
  out += "</FinalDraft>\n";
  return out;
}

}  // namespace

std::string write_fdx(const ElementList& elements, std::string_view title,
                      const std::optional<TitlePage>& title_page) {
  return write_document(elements, title, title_page, nullptr);
}

std::string write_fdx(const Script& script) {
  ElementList numbered;
  return write_document(printed_script_elements(script, numbered), script.title, script.title_page,
                        &script);
}

namespace {

// The document's revision sets, scene number lock and locked pages.
void read_revisions(const pugi::xml_node& document, const std::vector<std::size_t>& element_of,
                    FdxFile& file) {
  if (pugi::xml_node node = document.child("Revisions")) {
    Revisions revisions;
    for (const pugi::xml_node& item : node.children("Revision")) {
      const std::optional<int> id = set_id_attribute(item, "ID");
      if (!id || std::any_of(revisions.sets.begin(), revisions.sets.end(),
                             [&](const RevisionSet& set) { return set.id == *id; })) {
        continue;
      }
      RevisionSet set;
      set.id = *id;
      set.name = attribute(item, "Name").value_or("");
      set.color = color_from_fdx(attribute(item, "PageColor").value_or(""));
      if (set.color.empty()) set.color = color_from_fdx(attribute(item, "Color").value_or(""));
      set.date = attribute(item, kDateAttribute).value_or("");
      revisions.sets.push_back(std::move(set));
    }
    const auto known = [&](std::optional<int> id) -> std::optional<int> {
      if (id && std::any_of(revisions.sets.begin(), revisions.sets.end(),
                            [&](const RevisionSet& set) { return set.id == *id; })) {
        return id;
      }
      return std::nullopt;
    };
    if (!revisions.sets.empty()) {
      if (attribute(node, "RevisionMode") != "No") {
        revisions.current = known(set_id_attribute(node, "ActiveSet"));
      }
      revisions.deleted_at_end = known(set_id_attribute(node, "FennelDeletedAtEnd"));
      file.revisions = std::move(revisions);
    }
  }
  file.scene_numbers_locked = attribute(document.child("SceneNumbers"), "Locked") == "Yes";
  if (pugi::xml_node node = document.child("LockedPages")) {
    std::vector<LockedPage> pages;
    for (const pugi::xml_node& item : node.children("LockedPage")) {
      const std::optional<std::string> number = attribute(item, "Number");
      const std::optional<std::string> paragraph = attribute(item, "Paragraph");
      if (!number || number->empty() || !paragraph) continue;
      std::size_t index = 0;
      const auto [end, error] =
          std::from_chars(paragraph->data(), paragraph->data() + paragraph->size(), index);
      if (error != std::errc() || end != paragraph->data() + paragraph->size() ||
          index >= element_of.size()) {
        continue;
      }
      LockedPage page;
      page.number = *number;
      page.at = element_of[index];
      if (const std::optional<std::string> line = attribute(item, "Line")) {
        std::from_chars(line->data(), line->data() + line->size(), page.line);
      }
      pages.push_back(std::move(page));
    }
    if (!pages.empty()) file.locked_pages = std::move(pages);
  }
}

// `encoding`: pugixml's guess from the bytes, or UTF-8 for text decoded already.
FdxFile read_document(std::string_view text, pugi::xml_encoding encoding) {
  std::string converted;
  bool big_endian = false;
  if (encoding == pugi::encoding_auto && is_utf16(text, big_endian)) {
    converted = utf8_from_utf16(text, big_endian);
    text = converted;
  } else if (text.find('\0') != std::string_view::npos &&
             (encoding == pugi::encoding_utf8 ||
              (!text.starts_with("\xFF\xFE\0\0") &&
               !text.starts_with(std::string_view("\0\0\xFE\xFF", 4))))) {
    converted = without_nul(text);
    text = converted;
  }
  // Character data that is only white space is kept, as it separates words in runs of
  // Text; line ends are left as written and joined as the paragraph's text is.
  constexpr unsigned kOptions = pugi::parse_cdata | pugi::parse_ws_pcdata | pugi::parse_fragment;
  pugi::xml_document xml;
  pugi::xml_parse_result parsed = xml.load_buffer(text.data(), text.size(), kOptions, encoding);
  FdxFile file;
  file.damaged = !parsed;
  if (!parsed) {
    // The passes are bounded, so a file damaged everywhere costs a few parses at most.
    constexpr int kMaxMends = 64;
    std::string mended(text);
    for (int pass = 0; pass < kMaxMends && mend(mended, xml, parsed); ++pass) {
      parsed = xml.load_buffer(mended.data(), mended.size(), kOptions, encoding);
      if (parsed) break;
    }
  }
  pugi::xml_node document = xml.child("FinalDraft");
  if (!document) document = xml;

  // The element each paragraph read became, for the locked pages.
  std::vector<std::size_t> element_of;
  if (pugi::xml_node body = document.child("Content")) {
    for (const pugi::xml_node& paragraph : body.children("Paragraph")) {
      pugi::xml_node block = paragraph.child("DualDialogue");
      if (!block) {
        if (auto element = read_paragraph(paragraph)) {
          element_of.push_back(file.elements.size() +
                               (attribute(paragraph, "StartsNewPage") == "Yes" ? 1 : 0));
          // Final Draft's own forms read as the marks that print them: a new page as a page
          // break before the paragraph, a centred action as a centred line.
          if (attribute(paragraph, "StartsNewPage") == "Yes") {
            file.elements.push_back(Element{ElementType::Action, "===", {}, false, {}, {}});
          }
          if (element->type == ElementType::Action && !element->text.empty() &&
              attribute(paragraph, "Alignment") == "Center") {
            element->text = "> " + element->text + " <";
          }
          file.elements.push_back(std::move(*element));
        }
        continue;
      }
      int cues = 0;
      bool new_page = attribute(paragraph, "StartsNewPage") == "Yes";
      for (const pugi::xml_node& inner : paragraphs_within(block)) {
        auto element = read_paragraph(inner);
        if (!element) continue;
        if (element->type == ElementType::Character && ++cues == 2) element->dual = true;
        if (std::exchange(new_page, false)) {
          file.elements.push_back(Element{ElementType::Action, "===", {}, false, {}, {}});
        }
        element_of.push_back(file.elements.size());
        file.elements.push_back(std::move(*element));
      }
    }
  }
  read_revisions(document, element_of, file);

  std::vector<TitleLine> lines;
  bool every_field_named = true;
  if (pugi::xml_node content = document.child("TitlePage").child("Content")) {
    for (const pugi::xml_node& paragraph : content.children("Paragraph")) {
      const bool centred = attribute(paragraph, "Alignment") == "Center";
      std::optional<std::string> field = attribute(paragraph, kFieldAttribute);
      for (std::string& line : paragraph_lines(paragraph, false)) {
        if (line.empty()) continue;
        every_field_named = every_field_named && field && !is_blank(*field);
        lines.push_back({std::move(line), centred, field.value_or("")});
      }
    }
  }
  if (!lines.empty() && every_field_named) {
    read_named_fields(lines, file);
  } else {
    guess_title_page(lines, file);
  }
  return file;
}

}  // namespace

FdxFile read_fdx(std::string_view bytes) {
  return read_document(bytes, pugi::encoding_auto);
}

FdxFile read_fdx_text(std::string_view text) {
  return read_document(text, pugi::encoding_utf8);
}

}  // namespace fennel
