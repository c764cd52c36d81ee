/*
 * Writes a script as plain monospaced text: an optional title block, then every printed element
 * wrapped to its column width and indented, right-aligned or centred on the page grid. A Printer
 * decides which elements print, supplies their text and scene numbers, and is fed every element in
 * order; is_separated adds the blank lines between elements. Widths are counted in grapheme
 * clusters once text leaves ASCII, and trailing spaces are dropped from every line written.
 */
#include "fennel/plaintext.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "fennel/page_geometry.h"
#include "fennel/printing.h"
#include "fennel/text.h"

namespace fennel {

namespace {

// Columns are user-perceived characters, so a Tamil or Malayalam syllable of several
// code points takes one. Lines never hold a line feed, so in ASCII every byte is one.
std::size_t width_of(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return grapheme_clusters(text).size();
  }
  return text.size();
}

// Splits on Unicode spaces, so runs of spaces collapse: "a  b" gives "a" and "b". The views point
// into text.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t at = pos;
    bool space = is_unicode_space(next_code_point(text, pos));
    if (space && start != std::string_view::npos) {
      words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// Greedy wrapping: at a width of 10, "the quick brown" gives "the quick" (9 columns) and "brown".
// A word wider than the width stands alone on a line that is wider than the width.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t line_width = 0;
  for (std::string_view word : words_of(text)) {
    std::size_t word_width = width_of(word);
    if (!line.empty() && line_width + 1 + word_width > width) {
      lines.push_back(std::move(line));
      line.assign(word);
      line_width = word_width;
    } else {
      if (!line.empty()) {
        line += ' ';
        ++line_width;
      }
      line += word;
      line_width += word_width;
    }
  }
  // Empty text still gives one empty line, so an empty element takes a line.
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

constexpr std::size_t kSpacesPerTab = 4;

// Rounds down, and a line wider than the grid gets no padding.
std::size_t centre_pad(std::string_view line) {
  std::size_t width = width_of(line);
  return width > static_cast<std::size_t>(kGridWidth) ? 0 : (kGridWidth - width) / 2;
}

std::string centred(std::string_view line) {
  std::string out(centre_pad(line), ' ');
  out += line;
  return out;
}

// The upper-cased title, then credit, author and source are centred, with one blank line after the
// first centred item only; the other fields and the extra values follow left-aligned after a blank
// line, and three blank lines close the block. Nothing is added when every item is blank.
void append_title_block(std::vector<std::string>& lines, std::string_view title,
                        const std::optional<TitlePage>& page) {
  std::vector<std::string> centred_items;
  std::vector<std::string_view> left_items;
  if (!is_blank(title)) centred_items.push_back(to_upper(title));
  if (page) {
    for (const std::optional<std::string>* value : {&page->credit, &page->author, &page->source}) {
      if (*value && !is_blank(**value)) centred_items.push_back(**value);
    }
    for (const std::optional<std::string>* value :
         {&page->draft_date, &page->contact, &page->copyright, &page->notes}) {
      if (*value && !is_blank(**value)) left_items.push_back(**value);
    }
    for (const TitlePageEntry& entry : page->more) {
      if (!is_blank(entry.value)) left_items.push_back(entry.value);
    }
  }
  if (centred_items.empty() && left_items.empty()) return;
  for (std::size_t i = 0; i < centred_items.size(); ++i) {
    if (i == 1) lines.emplace_back();
    for (std::string_view line : split_value_lines(centred_items[i]))
      lines.push_back(centred(print_title_line(line).text));
  }
  if (!left_items.empty()) {
    lines.emplace_back();
    for (std::string_view item : left_items) {
      for (std::string_view line : split_value_lines(item)) {
        lines.push_back(print_title_line(line).text);
      }
    }
  }
  lines.insert(lines.end(), 3, std::string());
}

// Spaces and tabs at the end of a line are dropped, so empty and indented empty lines
// are truly empty.
void append_line(std::string& out, std::size_t pad, std::string_view line) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  if (end > 0) out.append(pad, ' ');
  out.append(line.substr(0, end));
  out += '\n';
}

// Lines go straight into the output, and the elements are printed one at a time, so a
// long script is not held twice over. Plain text has neither faces nor pages: emphasis
// prints as its letters, and a forced page break as nothing.
void append_body(std::string& out, const ElementList& elements, bool scene_numbers) {
  Printer printer({scene_numbers, true});
  std::optional<ElementType> previous;
  for (const Element& element : elements) {
    PrintedElement printed = printer.next(element);
    if (!is_printed(printed.role)) continue;
    // The scene number prints after the heading between '#' signs.
    if (printed.scene_number) printed.text += " #" + *printed.scene_number + "#";
    const bool centre = printed.role == MarkRole::Centred;
    // previous tracks only printed elements, so an element that does not print takes no part in
    // separation.
    if (previous && is_separated(*previous, element.type)) out += '\n';
    previous = element.type;
    const GridColumns grid = grid_of(element.type);
    // Each written line of an action starts a line of its own; its tabs indent it.
    std::string_view rest = printed.text;
    while (true) {
      const std::size_t end = rest.find('\n');
      std::string_view written = rest.substr(0, end);
      std::size_t tabs = 0;
      while (tabs < written.size() && written[tabs] == '\t') ++tabs;
      written.remove_prefix(tabs);
      // Each tab is four spaces, capped at half the column width: three tabs in a 20-column grid
      // indent 10, not 12.
      const std::size_t indent =
          std::min(tabs * kSpacesPerTab, static_cast<std::size_t>(grid.width) / 2);
      // The wrap width shrinks by the indent, so indented lines still end inside the column.
      for (const std::string& line : wrap(written, static_cast<std::size_t>(grid.width) - indent)) {
        std::size_t pad = static_cast<std::size_t>(grid.indent) + indent;
        // A centred element ignores the column's indent; a right-aligned one is padded so it ends
        // at the grid's right edge.
        if (centre) {
          pad = centre_pad(line);
        } else if (grid.right_aligned) {
          std::size_t width = width_of(line);
          pad = width > static_cast<std::size_t>(kGridWidth) ? 0 : kGridWidth - width;
        }
        append_line(out, pad, line);
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
}

}  // namespace

std::string write_plain_text(const ElementList& elements, std::string_view title,
                             const std::optional<TitlePage>& title_page, bool scene_numbers) {
  std::vector<std::string> title_lines;
  append_title_block(title_lines, title, title_page);
  std::string out;
  for (const std::string& line : title_lines) append_line(out, 0, line);
  append_body(out, elements, scene_numbers);
  // Output with no lines at all is still a single newline.
  if (out.empty()) out += '\n';
  return out;
}

}  // namespace fennel
