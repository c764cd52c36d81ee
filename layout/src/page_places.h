// Where things stand across the printed line, shared by the blocks and the pages that
// hold them.
#pragma once

#include <cstddef>

#include "fennel/engine.h"
#include "fennel/page_geometry.h"
#include "lines.h"

namespace fennel::paging {

using lines::Align;

inline constexpr double kFitTolerance = 0.01;

// Every paper shares the left margin and the line's width, so everything placed across
// the line is measured from the left margin.
inline constexpr double kLeft = kMargin.left;
inline constexpr double kRight = kLeft + kTextWidth;  // 540

inline constexpr double kDualGutter = 24;
inline constexpr double kDualColumnWidth = (kTextWidth - kDualGutter) / 2;  // 204
inline constexpr double kDualLeftX = kLeft;
inline constexpr double kDualRightX = kLeft + kDualColumnWidth + kDualGutter;  // 336
inline constexpr double kDualParentheticalIndent = 2 * kColumnUnit;

inline constexpr double kSceneNumberLeftX = kLeft - 44;
inline constexpr double kSceneNumberRightX = kRight + 12;
inline constexpr double kPageNumberTop = 36;
// Revision asterisks stand where Final Draft puts them, 7.75 in from a Letter page's left
// edge; every paper keeps the text's place, so they keep their distance from the text.
inline constexpr double kAsteriskX = 558;
inline constexpr std::size_t kTypicalLinesPerPage = 64;

struct Box {
  double x;
  double width;
  Align align;
};

constexpr Box box_of(ElementType type) {
  const GridColumns columns = element_columns(type);
  const double indent = columns.indent * kColumnUnit;
  return {kLeft + indent, columns.width == 0 ? kTextWidth - indent : columns.width * kColumnUnit,
          columns.right_aligned ? Align::Right : Align::Left};
}

// The cue's place, where the engine adds "(MORE)" and continued cues.
inline constexpr Box kCharacterBox = box_of(ElementType::Character);  // x 266.4, width 273.6

inline bool is_speech(ElementType type) {
  return type == ElementType::Dialogue || type == ElementType::Parenthetical;
}

}  // namespace fennel::paging
