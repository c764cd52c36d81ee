// Turns a script's elements into blocks: the wrapped lines of an element, or of the two
// columns of a dual speech, with the space before them and what keeps them together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fennel/engine.h"
#include "fennel/printing.h"
#include "page_places.h"

namespace fennel {

// The wrapped lines of each paragraph of the last layout, so an edit re-wraps only the
// paragraphs it touched. The key holds everything the wrapping reads: the box (its left
// edge, width and alignment), the element's type and text, and the note or boneyard carried
// into it and whether its cue is continued. The paper is not in it because every paper
// shares the printed line, which page_geometry.h asserts.
struct detail::WrapCache {
  struct Entry {
    std::vector<Line> lines;
    std::uint64_t used = 0;
  };
  std::unordered_map<std::string, Entry> entries;
  std::uint64_t generation = 0;
  std::string key;  // reused between look-ups

  // Entries that the layout just finished did not use are dropped, so the cache holds
  // one script's paragraphs however long the editing session.
  void sweep() {
    std::erase_if(entries, [this](const auto& item) { return item.second.used != generation; });
  }
};

namespace paging {

struct Block {
  std::vector<std::size_t> elements;
  ElementType type = ElementType::Action;
  bool dual = false;
  std::vector<Line> lines;
  double space = 0;
  std::string cue;
  std::optional<std::string> scene_number;
  double dual_height = 0;
  // A forced page break stands before the block.
  bool break_before = false;
  // Elements before the block that print nothing (notes, sections, page breaks): their
  // page is the block's.
  std::vector<std::size_t> unprinted;
  // The height that must fit below the cursor before the block may start on a page.
  std::optional<double> need;

  bool splittable() const {
    return !dual && lines.size() >= 4 &&
           (type == ElementType::Action || type == ElementType::Dialogue ||
            type == ElementType::Lyric);
  }
};

inline double height_of(const std::vector<Line>& lines, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += lines[i].height;
  return sum;
}

// Turns the elements into blocks one at a time, in order, so a long script need not hold
// all its wrapped lines at once.
class Builder {
 public:
  // With `remember`, paragraphs wrapped afresh go into the cache for the next layout;
  // without it the cache is only read.
  Builder(Shaper& shaper, detail::WrapCache& cache, const ElementList& elements,
          const LayoutOptions& options, bool remember);

  // The next block, or nothing once every element has been read.
  std::optional<Block> next();

  // Elements after the last printed one that print nothing themselves.
  const std::vector<std::size_t>& trailing_unprinted() const { return unprinted_; }

 private:
  std::vector<Line> wrapped(const Element& element, const Box& box, std::size_t index, char carried,
                            const PrintedElement& printed);
  static double space_before(std::optional<ElementType> previous, ElementType type);
  double column(std::size_t from, std::size_t to, double column_x, std::vector<Line>& out);
  Block dual_block(std::size_t begin, std::size_t left_end, std::size_t right_end);

  Shaper& shaper_;
  detail::WrapCache& cache_;
  const ElementList& elements_;
  bool remember_;
  std::vector<std::optional<DualSide>> sides_;
  Printer printer_;
  std::size_t i_ = 0;
  std::optional<ElementType> previous_;
  bool break_pending_ = false;
  std::vector<std::size_t> unprinted_;
};

}  // namespace paging
}  // namespace fennel
