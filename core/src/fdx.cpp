#include "fennel/fdx.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fennel/text.h"

namespace fennel {

namespace {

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

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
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

void append_paragraph(std::string& out, std::size_t indent, std::string_view type,
                      std::string_view alignment, std::string_view text) {
  out.append(indent, ' ');
  out += "<Paragraph Type=\"";
  out += type;
  out += '"';
  if (!alignment.empty()) {
    out += " Alignment=\"";
    out += alignment;
    out += '"';
  }
  out += ">\n";
  out.append(indent + 2, ' ');
  out += "<Text>";
  append_escaped(out, text);
  out += "</Text>\n";
  out.append(indent, ' ');
  out += "</Paragraph>\n";
}

std::string_view strip_parentheses(std::string_view text) {
  while (!text.empty() && text.front() == '(') text.remove_prefix(1);
  while (!text.empty() && text.back() == ')') text.remove_suffix(1);
  return text;
}

std::string written_text(const Element& element) {
  if (element.type != ElementType::Parenthetical) return element.text;
  std::string text = "(";
  text += trim(element.text);
  text += ')';
  return text;
}

void append_title_page(std::string& out, std::string_view title,
                       const std::optional<TitlePage>& page) {
  std::vector<std::string_view> centred;
  std::vector<std::string_view> left;
  auto add_centred = [&centred](std::string_view line) {
    if (!line.empty()) centred.push_back(line);
  };
  add_centred(is_blank(title) ? std::string_view{} : title);
  if (page) {
    if (page->credit) add_centred(*page->credit);
    if (page->author) add_centred(*page->author);
    if (page->source) {
      for (std::string_view line : split_value_lines(*page->source)) add_centred(line);
    }
    for (const std::optional<std::string>* value :
         {&page->draft_date, &page->contact, &page->copyright, &page->notes}) {
      if (!*value || (*value)->empty()) continue;
      for (std::string_view line : split_value_lines(**value)) left.push_back(line);
    }
  }
  if (centred.empty() && left.empty()) return;
  out += "  <TitlePage>\n    <Content>\n";
  for (std::string_view line : centred) append_paragraph(out, 4, "General", "Center", line);
  for (std::string_view line : left) append_paragraph(out, 4, "General", "Left", line);
  out += "    </Content>\n  </TitlePage>\n";
}

// ---------------------------------------------------------------------------
// Reading: a forgiving tokeniser that builds a flat tree. Every step is linear in
// the input so that hostile files cannot stall the page.

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<std::size_t> children;
};

// Node 0 is the top level; it has no name and is never closed. Children are indices,
// so neither building nor destroying a deeply nested tree recurses.
struct Tree {
  std::vector<Node> nodes;

  const Node& at(std::size_t index) const { return nodes[index]; }

  std::size_t first_child(std::size_t parent, std::string_view name) const {
    for (std::size_t child : nodes[parent].children) {
      if (nodes[child].name == name) return child;
    }
    return kNone;
  }

  std::string_view attribute(std::size_t index, std::string_view name) const {
    std::string_view value;
    for (const auto& [key, text] : nodes[index].attributes) {
      if (key == name) value = text;  // the last of repeated attributes wins
    }
    return value;
  }

  bool has_attribute(std::size_t index, std::string_view name) const {
    for (const auto& attribute : nodes[index].attributes) {
      if (attribute.first == name) return true;
    }
    return false;
  }
};

bool is_ascii_alpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_xml_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_name_start(char c) {
  return is_ascii_alpha(c) || c == '_';
}
bool is_name_char(char c) {
  return is_name_start(c) || is_ascii_digit(c) || c == '.' || c == ':' || c == '-';
}
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// End of the name starting at `pos`, or `pos` when none starts there.
std::size_t name_end(std::string_view s, std::size_t pos) {
  if (pos >= s.size() || !is_name_start(s[pos])) return pos;
  ++pos;
  while (pos < s.size() && is_name_char(s[pos])) ++pos;
  return pos;
}

// `needle` is lower case and begins with a character that has no case, so candidates
// can be found by that character alone.
std::size_t find_ignoring_case(std::string_view s, std::string_view needle, std::size_t from) {
  for (std::size_t i = s.find(needle.front(), from); i != std::string_view::npos;
       i = s.find(needle.front(), i + 1)) {
    if (s.size() - i < needle.size()) break;
    std::size_t k = 1;
    while (k < needle.size() && ascii_lower(s[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// Removes every span from `open` to the next `close`, scanning once from the left.
// Without a closer after an opener nothing further can match, so the scan stops.
// Nothing when there is nothing to remove, which spares a copy of a large file.
std::optional<std::string> remove_spans(std::string_view s, std::string_view open,
                                        std::string_view close, bool open_ignores_case) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t start = open_ignores_case ? find_ignoring_case(s, open, pos) : s.find(open, pos);
    if (start == std::string_view::npos) break;
    std::size_t end = s.find(close, start + open.size());
    if (end == std::string_view::npos) break;
    if (pos == 0) out.reserve(s.size());
    out.append(s.substr(pos, start - pos));
    pos = end + close.size();
  }
  if (pos == 0) return std::nullopt;
  out.append(s.substr(pos));
  return out;
}

std::optional<std::string> unwrap_cdata(std::string_view s) {
  constexpr std::string_view kOpen = "<![CDATA[";
  constexpr std::string_view kClose = "]]>";
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t start = s.find(kOpen, pos);
    if (start == std::string_view::npos) break;
    std::size_t end = s.find(kClose, start + kOpen.size());
    if (end == std::string_view::npos) break;
    if (pos == 0) out.reserve(s.size());
    out.append(s.substr(pos, start - pos));
    append_escaped(out, s.substr(start + kOpen.size(), end - start - kOpen.size()));
    pos = end + kClose.size();
  }
  if (pos == 0) return std::nullopt;
  out.append(s.substr(pos));
  return out;
}

// A character reference starting at `pos` (just after "&#"), or nothing. References
// that name no Unicode scalar value are left as written, like unknown named entities.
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

// Attributes are name = "value" or name = 'value'; anything else in the tag is passed over.
std::vector<std::pair<std::string, std::string>> parse_attributes(std::string_view s) {
  std::vector<std::pair<std::string, std::string>> attributes;
  // Once a quote has no partner after some point, no later value using it can close.
  std::size_t no_double_after = std::string_view::npos;
  std::size_t no_single_after = std::string_view::npos;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t end = name_end(s, pos);
    if (end == pos) {
      ++pos;
      continue;
    }
    std::size_t i = end;
    while (i < s.size() && is_xml_space(s[i])) ++i;
    if (i >= s.size() || s[i] != '=') {
      pos = end;
      continue;
    }
    ++i;
    while (i < s.size() && is_xml_space(s[i])) ++i;
    if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) {
      pos = end;
      continue;
    }
    char quote = s[i];
    std::size_t& no_partner_after = quote == '"' ? no_double_after : no_single_after;
    std::size_t close = i + 1 >= no_partner_after ? std::string_view::npos : s.find(quote, i + 1);
    if (close == std::string_view::npos) {
      no_partner_after = std::min(no_partner_after, i + 1);
      pos = end;
      continue;
    }
    std::string value;
    append_decoded(value, s.substr(i + 1, close - i - 1));
    attributes.emplace_back(std::string(s.substr(pos, end - pos)), std::move(value));
    pos = close + 1;
  }
  return attributes;
}

Tree build_tree(std::string_view s) {
  Tree tree;
  // Every element begins with a '<', so this bounds the node count and spares the
  // repeated moves of a growing vector on large files.
  tree.nodes.reserve(static_cast<std::size_t>(std::count(s.begin(), s.end(), '<')) + 1);
  tree.nodes.emplace_back();
  std::vector<std::size_t> open = {0};
  std::unordered_map<std::string, std::size_t> open_count;
  std::size_t next_gt = 0;  // position of the next '>' at or after the last query; npos = none

  auto find_gt = [&](std::size_t from) {
    if (next_gt != std::string_view::npos && next_gt < from) next_gt = s.find('>', from);
    return next_gt;
  };
  if (!s.empty()) next_gt = s.find('>');

  auto open_element = [&](std::string name, std::string_view attribute_text, bool closed) {
    std::size_t index = tree.nodes.size();
    Node node;
    node.name = std::move(name);
    if (!attribute_text.empty()) node.attributes = parse_attributes(attribute_text);
    tree.nodes[open.back()].children.push_back(index);
    if (!closed) {
      ++open_count[node.name];
      open.push_back(index);
    }
    tree.nodes.push_back(std::move(node));
  };

  std::size_t pos = 0;
  while (pos < s.size()) {
    if (s[pos] != '<') {
      std::size_t lt = s.find('<', pos);
      if (lt == std::string_view::npos) lt = s.size();
      append_decoded(tree.nodes[open.back()].text, s.substr(pos, lt - pos));
      pos = lt;
      continue;
    }
    if (pos + 1 < s.size() && s[pos + 1] == '/') {
      std::size_t end = name_end(s, pos + 2);
      std::size_t i = end;
      while (i < s.size() && is_xml_space(s[i])) ++i;
      if (end > pos + 2 && i < s.size() && s[i] == '>') {
        std::string name(s.substr(pos + 2, end - pos - 2));
        auto found = open_count.find(name);
        if (found != open_count.end() && found->second > 0) {
          for (;;) {
            std::size_t closing = open.back();
            open.pop_back();
            --open_count[tree.nodes[closing].name];
            if (tree.nodes[closing].name == name) break;
          }
        }
        pos = i + 1;
        continue;
      }
    } else {
      std::size_t end = name_end(s, pos + 1);
      if (end > pos + 1 && end < s.size()) {
        std::string name(s.substr(pos + 1, end - pos - 1));
        if (s[end] == '>') {
          open_element(std::move(name), {}, false);
          pos = end + 1;
          continue;
        }
        if (s[end] == '/' && end + 1 < s.size() && s[end + 1] == '>') {
          open_element(std::move(name), {}, true);
          pos = end + 2;
          continue;
        }
        if (is_xml_space(s[end])) {
          std::size_t gt = find_gt(end);
          if (gt != std::string_view::npos) {
            std::string_view inside = s.substr(end, gt - end);
            std::string_view trimmed = inside;
            while (!trimmed.empty() && is_xml_space(trimmed.back())) trimmed.remove_suffix(1);
            bool closed = !trimmed.empty() && trimmed.back() == '/';
            if (closed) trimmed.remove_suffix(1);
            open_element(std::move(name), trimmed, closed);
            pos = gt + 1;
            continue;
          }
        }
      }
    }
    ++pos;  // a '<' that starts no tag is dropped
  }
  return tree;
}

// Text of a paragraph: its Text children's own text, else its own; line breaks read as
// spaces.
std::string paragraph_text(const Tree& tree, std::size_t index) {
  std::string raw;
  bool has_text_child = false;
  for (std::size_t child : tree.at(index).children) {
    if (tree.at(child).name == "Text") {
      has_text_child = true;
      raw += tree.at(child).text;
    }
  }
  if (!has_text_child) raw = tree.at(index).text;
  std::string joined;
  std::size_t pos = 0;
  for (std::size_t lf = raw.find('\n'); lf != std::string::npos; lf = raw.find('\n', pos)) {
    std::size_t end = lf > pos && raw[lf - 1] == '\r' ? lf - 1 : lf;
    joined.append(raw, pos, end - pos);
    joined += ' ';
    pos = lf + 1;
  }
  if (pos == 0) return std::string(trim(raw));
  joined.append(raw, pos);
  return std::string(trim(joined));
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

std::optional<Element> read_paragraph(const Tree& tree, std::size_t index) {
  std::string text = paragraph_text(tree, index);
  std::optional<ElementType> type;
  if (tree.has_attribute(index, "Type")) type = type_of_paragraph(tree.attribute(index, "Type"));
  if (!type) {
    if (text.empty()) return std::nullopt;
    type = ElementType::Action;
  }
  Element element;
  element.type = *type;
  element.text = *type == ElementType::Parenthetical ? std::string(trim(strip_parentheses(text)))
                                                     : std::move(text);
  return element;
}

// Every Paragraph below `block`, at any depth, in document order.
std::vector<std::size_t> paragraphs_within(const Tree& tree, std::size_t block) {
  std::vector<std::size_t> found;
  std::vector<std::pair<std::size_t, std::size_t>> stack = {{block, 0}};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    const std::vector<std::size_t>& children = tree.at(node).children;
    if (next >= children.size()) {
      stack.pop_back();
      continue;
    }
    std::size_t child = children[next++];
    if (tree.at(child).name == "Paragraph") found.push_back(child);
    stack.emplace_back(child, 0);
  }
  return found;
}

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

}  // namespace

std::string write_fdx(const ElementList& elements, std::string_view title,
                      const std::optional<TitlePage>& title_page) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
      "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n"
      "  <Content>\n";
  std::vector<std::optional<DualSide>> pairing = dual_pairing(elements);
  bool block_open = false;
  auto close_block = [&] {
    out += "      </DualDialogue>\n      <Text></Text>\n    </Paragraph>\n";
    block_open = false;
  };
  for (std::size_t i = 0; i < elements.size(); ++i) {
    bool paired = i < pairing.size() && pairing[i].has_value();
    if (paired && !block_open) {
      out += "    <Paragraph Type=\"General\">\n      <DualDialogue>\n";
      block_open = true;
    } else if (!paired && block_open) {
      close_block();
    }
    append_paragraph(out, block_open ? 8 : 4, paragraph_type(elements[i].type), {},
                     written_text(elements[i]));
  }
  if (block_open) close_block();
  out += "  </Content>\n";
  append_title_page(out, title, title_page);
  out += "</FinalDraft>\n";
  return out;
}

FdxFile read_fdx(std::string_view text) {
  std::string storage;
  std::string_view cleaned = text;
  auto keep = [&](std::optional<std::string> changed) {
    if (!changed) return;
    storage = std::move(*changed);
    cleaned = storage;
  };
  keep(remove_spans(cleaned, "<?", "?>", false));
  keep(remove_spans(cleaned, "<!--", "-->", false));
  keep(remove_spans(cleaned, "<!doctype", ">", true));
  keep(unwrap_cdata(cleaned));
  Tree tree = build_tree(cleaned);

  std::size_t document = tree.first_child(0, "FinalDraft");
  if (document == kNone) document = 0;

  FdxFile file;
  std::size_t body = tree.first_child(document, "Content");
  if (body != kNone) {
    for (std::size_t paragraph : tree.at(body).children) {
      if (tree.at(paragraph).name != "Paragraph") continue;
      std::size_t block = tree.first_child(paragraph, "DualDialogue");
      if (block == kNone) {
        if (auto element = read_paragraph(tree, paragraph)) file.elements.push_back(*element);
        continue;
      }
      int cues = 0;
      for (std::size_t inner : paragraphs_within(tree, block)) {
        auto element = read_paragraph(tree, inner);
        if (!element) continue;
        if (element->type == ElementType::Character && ++cues == 2) element->dual = true;
        file.elements.push_back(std::move(*element));
      }
    }
  }

  std::vector<TitleLine> lines;
  std::size_t title_page = tree.first_child(document, "TitlePage");
  std::size_t content = title_page == kNone ? kNone : tree.first_child(title_page, "Content");
  if (content != kNone) {
    for (std::size_t paragraph : tree.at(content).children) {
      if (tree.at(paragraph).name != "Paragraph") continue;
      std::string line = paragraph_text(tree, paragraph);
      if (line.empty()) continue;
      lines.push_back({std::move(line), tree.attribute(paragraph, "Alignment") == "Center"});
    }
  }
  guess_title_page(lines, file);
  return file;
}

}  // namespace fennel
