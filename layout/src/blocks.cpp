/*
 * Cuts the element list into blocks, one per call to next(), for the pager to place. Elements are
 * walked in order with a single printer whose carried state and speaker cue depend on every
 * element before, so each element passes through printer_.next exactly once, dual ones included.
 * Unprinted elements make no block of their own: they, and any page break among them, ride on the
 * next printed block. Wrapped lines come from a cache keyed by box, alignment, type, carried state
 * and text.
 */
#include "blocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace fennel::paging {

namespace {

// The double's raw bytes go into the key, so two boxes share an entry only when their positions
// and widths are bitwise equal.
void append_bytes(std::string& key, double value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  key.append(bytes, sizeof value);
}

}  // namespace

Builder::Builder(Shaper& shaper, detail::WrapCache& cache, const ElementList& elements,
                 const LayoutOptions& options, bool remember)
    : shaper_(shaper),
      cache_(cache),
      elements_(elements),
      remember_(remember),
      sides_(dual_pairing(elements)),
      printer_({options.numbers, true}) {}

std::optional<Block> Builder::next() {
  while (i_ < elements_.size()) {
    // A run of Left sides and the run of Right sides after it form one two-column block; for sides
    // L,L,R,R at i_ 0, left_end is 2, right_end is 4 and i_ moves to 4.
    if (sides_[i_] == DualSide::Left) {
      std::size_t left_end = i_;
      while (left_end < elements_.size() && sides_[left_end] == DualSide::Left) ++left_end;
      std::size_t right_end = left_end;
      while (right_end < elements_.size() && sides_[right_end] == DualSide::Right) ++right_end;
      Block block = dual_block(i_, left_end, right_end);
      // A dual block gets one line unit of space unless it is the first block, and counts as
      // Dialogue for the spacing of whatever follows.
      block.space = previous_ ? kLineUnit : 0;
      block.break_before = std::exchange(break_pending_, false);
      block.unprinted = std::exchange(unprinted_, {});
      previous_ = ElementType::Dialogue;
      i_ = right_end;
      return block;
    }
    const std::size_t i = i_++;
    const Element& element = elements_[i];
    // Read before next() advances the printer, so it is the state earlier elements left, which is
    // part of the cache key below.
    const char carried = printer_.carried();
    const PrintedElement printed = printer_.next(element, false);
    // A page break only marks the next printed block to start a new page; the element's index is
    // kept for that block too.
    if (!is_printed(printed.role)) {
      break_pending_ = break_pending_ || printed.role == MarkRole::PageBreak;
      unprinted_.push_back(i);
      continue;
    }
    Block block;
    block.elements = {i};
    block.type = element.type;
    block.lines = wrapped(element, box_of(element.type), i, carried, printed);
    block.space = space_before(previous_, element.type);
    block.break_before = std::exchange(break_pending_, false);
    block.unprinted = std::exchange(unprinted_, {});
    if (is_speech(element.type)) block.cue = printer_.speaker_cue();
    block.scene_number = printed.scene_number;
    previous_ = element.type;
    return block;
  }
  return std::nullopt;
}

// The element's lines wrapped in `box`, with y 0, from the cache when the same text was
// wrapped in the same box by the last layout.
std::vector<Line> Builder::wrapped(const Element& element, const Box& box, std::size_t index,
                                   char carried, const PrintedElement& printed) {
  const Align align = printed.role == MarkRole::Centred ? Align::Centre : box.align;
  std::string& key = cache_.key;
  key.clear();
  append_bytes(key, box.x);
  append_bytes(key, box.width);
  key.push_back(static_cast<char>(align));
  key.push_back(static_cast<char>(element.type));
  key.push_back(carried);
  key.push_back(printed.continued ? '1' : '0');
  // Type, carried state and continuation are in the key because the same text can print
  // differently under each.
  key.append(element.text);
  auto found = cache_.entries.find(key);
  std::vector<Line> result;
  if (found != cache_.entries.end()) {
    // Stamping the entry with this layout's generation marks it as used; the lines are copied
    // because the loop below rewrites each line's element index.
    found->second.used = cache_.generation;
    result = found->second.lines;
  } else {
    const std::string text =
        printed.deferred ? printer_.deferred_text(element, printed) : std::string();
    result = lines::wrap_lines(shaper_, printed.deferred ? text : printed.text, box.x, box.width,
                               align, printed.styles);
    // New wrappings are stored only when the builder was asked to remember them.
    if (remember_) cache_.entries.emplace(key, detail::WrapCache::Entry{result, cache_.generation});
  }
  for (Line& line : result) line.element = static_cast<int>(index);
  return result;
}

double Builder::space_before(std::optional<ElementType> previous, ElementType type) {
  if (!previous) return 0;
  // Dialogue or a parenthetical after a character cue or other speech gets no space; a scene
  // heading gets two line units, anything else one, and the first block none.
  if (is_speech(type) && (*previous == ElementType::Character || is_speech(*previous))) {
    return 0;
  }
  return type == ElementType::SceneHeading ? 2 * kLineUnit : kLineUnit;
}

// One column of a dual block, stacked from offset 0; returns the column's height.
double Builder::column(std::size_t from, std::size_t to, double column_x, std::vector<Line>& out) {
  double offset = 0;
  for (std::size_t i = from; i < to; ++i) {
    const Element& element = elements_[i];
    Box box{column_x, kDualColumnWidth, Align::Left};
    if (element.type == ElementType::Character) {
      box.align = Align::Centre;
    } else if (element.type == ElementType::Parenthetical) {
      box = {column_x + kDualParentheticalIndent, kDualColumnWidth - 2 * kDualParentheticalIndent,
             Align::Left};
    }
    const char carried = printer_.carried();
    for (Line& line : wrapped(element, box, i, carried, printer_.next(element, false))) {
      // Each line's top is its offset from the block's top, so both columns start level; the
      // block's height is the taller column's.
      line.top = offset;
      offset += line.height;
      out.push_back(std::move(line));
    }
  }
  return offset;
}

Block Builder::dual_block(std::size_t begin, std::size_t left_end, std::size_t right_end) {
  Block block;
  block.dual = true;
  block.type = ElementType::Dialogue;
  for (std::size_t i = begin; i < right_end; ++i) block.elements.push_back(i);
  const double left = column(begin, left_end, kDualLeftX, block.lines);
  const double right = column(left_end, right_end, kDualRightX, block.lines);
  block.dual_height = std::max(left, right);
  return block;
}

}  // namespace fennel::paging
