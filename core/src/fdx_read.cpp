#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "fdx_names.h"
#include "fdx_title_page.h"
#include "fennel/fdx.h"
#include "fennel/printing.h"
#include "fennel/revisions.h"
#include "fennel/text.h"
#include "xml_repair.h"
#include "xml_text.h"

namespace fennel {

namespace {

using namespace fdx_names;

// Reading a Final Draft file. pugixml builds the tree; it detects UTF-16 and UTF-32 by their byte
// order marks or first characters and Latin-1 by the declaration, never expands the document type's
// entities, and keeps the part it parsed before a fault. Entities are decoded here rather than by
// pugixml so that a reference to NUL cannot cut a string short, and unknown ones stay as written.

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
      append_xml_decoded(raw, child.value());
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
      append_xml_decoded(*value, attr.value());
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
    // Turned into UTF-8 before parsing, so that a damaged file can be mended in the same
    // text the parser reports its place in; NUL reads as U+FFFD.
    converted = without_nul(utf8_from_utf16(text, big_endian));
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
  if (pugi::xml_node content = document.child("TitlePage").child("Content")) {
    for (const pugi::xml_node& paragraph : content.children("Paragraph")) {
      const bool centred = attribute(paragraph, "Alignment") == "Center";
      std::optional<std::string> field = attribute(paragraph, kFieldAttribute);
      for (std::string& line : paragraph_lines(paragraph, false)) {
        if (line.empty()) continue;
        lines.push_back({std::move(line), centred, field.value_or("")});
      }
    }
  }
  read_title_lines(lines, file);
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
