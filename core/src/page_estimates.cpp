/*
 * Estimates printed lines and pages from character counts alone, without laying out pages. Each
 * printed element costs its text's length divided by its column width, rounded up, plus one blank
 * line when is_separated says it stands apart from the element before. Elements are run in order
 * through a fresh Printer so that its speaker and scene state match a real print, and the elements
 * it says do not print cost nothing.
 */
#include "fennel/page_estimates.h"

#include <algorithm>
#include <string_view>

#include "fennel/page_geometry.h"
#include "fennel/printing.h"
#include "fennel/text.h"

namespace fennel {

// Example: at a width of 60, a 130-unit text costs 3 lines, plus 1 when separated from previous;
// length is counted in UTF-16 units.
int line_estimate(const Element& element, const Element* previous) {
  const int blank =
      is_separated(previous ? std::optional(previous->type) : std::nullopt, element.type) ? 1 : 0;
  const auto width = static_cast<std::size_t>(grid_of(element.type).width);
  const auto lines_of = [width](std::string_view text) {
    const auto length = utf16_length(trim(text));
    // Empty text still costs one line.
    return std::max(1, static_cast<int>((length + width - 1) / width));
  };
  const std::string_view text = trim(element.text);
  // An action's written lines each start a printed line.
  if (element.type == ElementType::Action && text.find('\n') != std::string_view::npos) {
    int lines = 0;
    for (std::string_view line : split_lines(text)) lines += lines_of(line);
    return blank + lines;
  }
  return blank + lines_of(text);
}

int line_estimate(const ElementList& elements) {
  int total = 0;
  Printer printer;
  const Element* previous = nullptr;
  for (const Element& element : elements) {
    // role_of must see every element in order, the skipped ones too, because the Printer carries
    // state from one element to the next.
    if (!is_printed(printer.role_of(element))) continue;
    total += line_estimate(element, previous);
    previous = &element;
  }
  return total;
}

// With L lines per page, 1.5 L lines gives (3L + L) / 2L = 2 pages, and zero lines still gives 1
// page.
int page_estimate(const ElementList& elements) {
  const int lines = line_estimate(elements);
  // Nearest whole page, halves rounded up.
  return std::max(1, (2 * lines + kLinesPerPage) / (2 * kLinesPerPage));
}

// Records a break at the element whose lines would take the running total past the current page's
// limit, tagged with the new page number. No break comes before the first printed element, and one
// element taller than a page moves on only one page.
std::vector<EstimatedBreak> estimated_page_breaks(const ElementList& elements) {
  std::vector<EstimatedBreak> breaks;
  int total = 0;
  int page = 1;
  Printer printer;
  const Element* previous = nullptr;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (!is_printed(printer.role_of(elements[i]))) continue;
    const int lines = line_estimate(elements[i], previous);
    if (previous && total + lines > page * kLinesPerPage) {
      ++page;
      breaks.push_back({i, page});
    }
    total += lines;
    previous = &elements[i];
  }
  return breaks;
}

}  // namespace fennel
