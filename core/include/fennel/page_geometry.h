// The page a script is printed on, defined once: the paper sizes with their margins, and
// where each element sits across the line in columns of 12-point Courier. The layout
// engine turns the columns into points; the plain-text page and the line estimates use
// them as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "fennel/model.h"

namespace fennel {

enum class Paper : unsigned char { Letter, A4 };

struct PageSize {
  double width;
  double height;
};
struct PageMargins {
  double top;
  double bottom;
  double left;
  double right;
};

// Lengths in PDF points.
struct PaperGeometry {
  Paper paper;
  std::string_view key;  // the stored setting and the command's --paper value
  PageSize page;
  PageMargins margin;

  constexpr double bottom_limit() const { return page.height - margin.bottom; }
};

inline constexpr PaperGeometry kPapers[] = {
    {Paper::Letter, "letter", {612, 792}, {72, 72, 108, 72}},
    // 16.72 pt narrower than Letter: the right margin gives that up, so the line keeps
    // its 60 columns and every element its width in characters. The extra height holds
    // more lines.
    {Paper::A4, "a4", {595.28, 841.89}, {72, 72, 108, 55.28}},
};

// Each row sits at its paper's place, which paper_geometry relies on.
static_assert(kPapers[0].paper == Paper::Letter && kPapers[1].paper == Paper::A4);

constexpr const PaperGeometry& paper_geometry(Paper paper) {
  return kPapers[static_cast<std::size_t>(paper)];
}

// "letter" or "a4"; anything else is no paper.
constexpr std::optional<Paper> paper_from_key(std::string_view key) {
  for (const PaperGeometry& row : kPapers) {
    if (row.key == key) return row.paper;
  }
  return std::nullopt;
}

inline constexpr double kColumnUnit = 7.2;  // one character of 12-point Courier
inline constexpr double kLineUnit = 12;     // one blank line, and the least line height

// The printed line, the same on every paper, from the same left margin. A4's margins add
// up to it only approximately in binary, so lengths across the line are measured from the
// left margin by this one width.
inline constexpr double kTextWidth =
    kPapers[0].page.width - kPapers[0].margin.left - kPapers[0].margin.right;  // 432
static_assert([] {
  for (const PaperGeometry& row : kPapers) {
    const double width = row.page.width - row.margin.left - row.margin.right;
    if (row.margin.left != kPapers[0].margin.left) return false;
    if (width < kTextWidth - 1e-9 || width > kTextWidth + 1e-9) return false;
  }
  return true;
}());

struct GridColumns {
  int indent;  // columns from the left margin
  int width;   // columns; 0 in the table runs to the end of the line
  bool right_aligned;
};

// Where each element type sits on the line, in columns from the left margin.
constexpr GridColumns element_columns(ElementType type) {
  switch (type) {
    case ElementType::Character:
      return {22, 0, false};
    case ElementType::Parenthetical:
      return {16, 28, false};
    case ElementType::Dialogue:
    case ElementType::Lyric:
      return {10, 35, false};
    case ElementType::Transition:
      return {0, 0, true};
    case ElementType::SceneHeading:
    case ElementType::Action:
      break;
  }
  return {0, 0, false};
}

// The plain-text page and the estimates count a 61-column line (one more than the printed
// line holds) and a 55-line page.
inline constexpr int kGridWidth = 61;
inline constexpr int kLinesPerPage = 55;

// The element's columns on that 61-column line, its width resolved.
constexpr GridColumns grid_of(ElementType type) {
  GridColumns columns = element_columns(type);
  if (columns.width == 0) columns.width = kGridWidth - columns.indent;
  return columns;
}

}  // namespace fennel
