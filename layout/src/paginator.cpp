#include "paginator.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "fennel/revisions.h"
#include "lines.h"

namespace fennel::paging {

namespace {

// The block's own share of what must fit: all of it, or the first two lines of a block
// that may split (and the "(MORE)" a split speech adds).
double own_need(const Block& block) {
  if (block.dual) return block.space + block.dual_height;
  double own = block.splittable() ? height_of(block.lines, 0, 2)
                                  : height_of(block.lines, 0, block.lines.size());
  if (block.splittable() && block.type == ElementType::Dialogue) own += kLineUnit;
  return block.space + own;
}

// A heading keeps the block after it on its page; so do a cue and a parenthetical the
// speech that follows them.
bool holds_next(const Block& block, const Block& next) {
  if (block.dual) return false;
  return block.type == ElementType::SceneHeading ||
         ((block.type == ElementType::Character || block.type == ElementType::Parenthetical) &&
          !next.dual && is_speech(next.type));
}

// Places blocks on pages as the builder makes them, handing each page on as soon as it is
// full; it looks ahead only as far as a heading or a cue holds the blocks after it.
class Paginator {
 public:
  Paginator(Shaper& shaper, const ElementList& elements, const LayoutOptions& options,
            const PageSink& take_page)
      : shaper_(shaper),
        take_page_(take_page),
        elements_(elements),
        marks_(options.marks && !options.marks->sets.empty() ? &*options.marks : nullptr),
        top_(paper_geometry(options.paper).margin.top),
        bottom_limit_(paper_geometry(options.paper).bottom_limit()),
        page_of_(elements.size(), 1) {
    page_.number = 1;
    page_.lines.reserve(kTypicalLinesPerPage);
    if (!options.locked_pages.empty()) resolve_anchors(options.locked_pages);
  }

  // The page of each element.
  std::vector<int> run(Builder& builder) {
    while (true) {
      if (ahead_.empty()) {
        std::optional<Block> block = builder.next();
        if (!block) break;
        ahead_.push_back(std::move(*block));
      }
      const double need = need_of_first(builder);
      Block block = std::move(ahead_.front());
      ahead_.pop_front();
      if (!anchors_.empty()) apply_anchors_before(block);
      if (block.break_before && !at_top()) new_page();
      if (!at_top() && cursor_ + need > bottom_limit_ + kFitTolerance) new_page();
      if (!at_top()) cursor_ += block.space;
      if (block.dual) {
        begin_block(block);
        note_start(block.elements.front(), 0);
        for (Line& line : block.lines) {
          const double y = cursor_ + *line.top;
          page_.lines.push_back(lines::placed(std::move(line), y));
        }
        cursor_ += block.dual_height;
      } else {
        place(block);
      }
    }
    for (std::size_t index : builder.trailing_unprinted()) page_of_[index] = page_.number;
    last_page_ = true;
    hand_on_page();
    return std::move(page_of_);
  }

 private:
  // Where a locked page begins in the elements as they are now, with its printed number
  // and the numbers of the emptied pages folded into it.
  struct Anchor {
    std::size_t element = 0;
    int line = 0;
    std::string number;
    std::string folded;  // the last page folded into this one; empty when none
  };

  bool at_top() const { return cursor_ == top_; }

  void resolve_anchors(const std::vector<LockedPage>& locked) {
    std::unordered_map<std::string_view, std::size_t> by_id;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      if (elements_[i].id) by_id.emplace(*elements_[i].id, i);
    }
    for (const LockedPage& page : locked) {
      std::optional<std::size_t> at;
      if (anchors_.empty()) {
        at = 0;  // the first page begins the script, whatever comes before its first element
      } else if (page.id) {
        if (const auto found = by_id.find(*page.id); found != by_id.end()) at = found->second;
      } else if (page.at < elements_.size()) {
        at = page.at;
      }
      const int line = anchors_.empty() ? 0 : page.line;
      // A page whose first element went, or moved before the page it followed, has lost
      // its material: it folds into the page before.
      if (!at || (!anchors_.empty() &&
                  (*at < anchors_.back().element ||
                   (*at == anchors_.back().element && line <= anchors_.back().line)))) {
        if (!anchors_.empty()) anchors_.back().folded = page.number;
        continue;
      }
      anchors_.push_back({*at, line, page.number, {}});
    }
  }

  // Locked pages that begin at or before this block's start begin a page here; one that
  // begins inside a block that may split waits for place().
  void apply_anchors_before(const Block& block) {
    const std::size_t first = block.elements.front();
    while (next_anchor_ < anchors_.size()) {
      const Anchor& anchor = anchors_[next_anchor_];
      const bool inside = anchor.element == first && anchor.line > 0 && !block.dual &&
                          block.splittable() &&
                          static_cast<std::size_t>(anchor.line) < block.lines.size();
      if (anchor.element > first || inside) break;
      if (!at_top()) new_page();
      label_page(anchor);
      ++next_anchor_;
    }
  }

  // The locked page that begins inside this block at a line after `next`, if one does.
  const Anchor* anchor_inside(const Block& block, std::size_t next) const {
    if (next_anchor_ >= anchors_.size() || block.dual) return nullptr;
    const Anchor& anchor = anchors_[next_anchor_];
    if (anchor.element != block.elements.front()) return nullptr;
    const auto line = static_cast<std::size_t>(anchor.line);
    return line > next && line < block.lines.size() ? &anchor : nullptr;
  }

  void label_page(const Anchor& anchor) {
    if (lock_number_.empty()) {
      lock_number_ = anchor.number;
    } else {
      fold_end_ = anchor.number;  // a page that begins where the last one did: folded
    }
    if (!anchor.folded.empty()) fold_end_ = anchor.folded;
  }

  void note_start(std::size_t element, int line) {
    if (page_.start_element) return;
    page_.start_element = element;
    page_.start_line = line;
  }

  // What must fit for the first block ahead. A chain of blocks that hold the next is
  // measured once, from its end back, when its first block comes up.
  double need_of_first(Builder& builder) {
    if (ahead_.front().need) return *ahead_.front().need;
    std::size_t end = 0;  // the last block of the chain
    while (true) {
      if (end + 1 == ahead_.size()) {
        std::optional<Block> block = builder.next();
        if (!block) break;
        ahead_.push_back(std::move(*block));
      }
      if (!holds_next(ahead_[end], ahead_[end + 1])) break;
      ++end;
    }
    double below = 0;
    for (std::size_t n = end + 1; n-- > 0;) {
      below += own_need(ahead_[n]);
      ahead_[n].need = below;
    }
    return *ahead_.front().need;
  }

  void hand_on_page() {
    if (!anchors_.empty()) {
      if (!lock_number_.empty()) {
        kept_number_ = std::move(lock_number_);
        letters_ = 0;
        page_.label = kept_number_;
        if (!fold_end_.empty()) page_.label += "-" + fold_end_;
      } else {
        page_.label = lettered_after(kept_number_, ++letters_);
      }
      lock_number_.clear();
      fold_end_.clear();
    }
    if (marks_) mark_revisions();
    if (page_.label.empty() ? page_.number != 1 : page_.label != "1") {
      add_page_number();
    } else if (page_.current_revision) {
      add_header(marks_->header, kRight);
    }
    take_page_(std::move(page_));
  }

  // Asterisks beside the page's marked lines, one a line; the lines say which set.
  void mark_revisions() {
    const std::vector<int>& sets = marks_->sets;
    const auto printed = [&sets](const std::optional<int>& set) {
      return set && std::find(sets.begin(), sets.end(), *set) != sets.end();
    };
    std::vector<std::pair<std::size_t, int>> marked;  // line, set
    for (std::size_t i = 0; i < page_.lines.size(); ++i) {
      Line& line = page_.lines[i];
      if (line.element < 0) continue;
      const auto index = static_cast<std::size_t>(line.element);
      const Element& element = elements_[index];
      // Lines come in element order, so an element's first line is the first one met.
      const bool first = !seen_any_ || index > last_seen_;
      if (first) {
        seen_any_ = true;
        last_seen_ = index;
      }
      int set = 0;
      if (printed(element.revision)) {
        set = *element.revision;
      } else if (first && printed(element.deleted_before)) {
        set = *element.deleted_before;
      }
      if (set == 0) continue;
      line.revision = set;
      marked.emplace_back(i, set);
      if (element.revision == marks_->current ||
          (first && element.deleted_before == marks_->current)) {
        page_.current_revision = true;
      }
    }
    if (last_page_ && marks_->deleted_at_end) {
      for (std::size_t i = page_.lines.size(); i-- > 0;) {
        if (page_.lines[i].element < 0) continue;
        marked.emplace_back(i, *marks_->deleted_at_end);
        if (marks_->deleted_at_end == marks_->current) page_.current_revision = true;
        break;
      }
    }
    std::vector<double> done;
    const std::size_t count = page_.lines.size();
    for (const auto& [i, set] : marked) {
      const double y = page_.lines[i].y;
      if (std::find(done.begin(), done.end(), y) != done.end()) continue;
      done.push_back(y);
      double x = kAsteriskX;
      // A heading's right-hand number stands there already: the asterisk goes after it.
      for (std::size_t k = 0; k < count; ++k) {
        const Line& other = page_.lines[k];
        if (other.element < 0 && other.y == y && other.x == kSceneNumberRightX) {
          x = std::max(x, other.x + other.width + shaper_.space());
        }
      }
      Line asterisk = lines::make_line(shaper_, lines::wrap(shaper_, "*", kTextWidth).front(), x,
                                       kTextWidth, Align::Left);
      asterisk.revision = set;
      page_.lines.push_back(lines::placed(std::move(asterisk), y));
    }
  }

  void new_page() {
    const int number = page_.number + 1;
    hand_on_page();
    page_ = Page{};
    page_.number = number;
    page_.lines.reserve(kTypicalLinesPerPage);
    cursor_ = top_;
  }

  // A block counts as begun on the page that receives its first line, so a block that
  // moves whole to the next page is marked there.
  void begin_block(const Block& block) {
    if (!page_.first_element) page_.first_element = block.elements.front();
    for (std::size_t index : block.elements) page_of_[index] = page_.number;
    for (std::size_t index : block.unprinted) page_of_[index] = page_.number;
  }

  void place(Block& block) {
    std::vector<Line>& all = block.lines;
    const double reserve = block.type == ElementType::Dialogue ? kLineUnit : 0;
    std::size_t next = 0;
    while (true) {
      const double room = bottom_limit_ - cursor_;
      if (const Anchor* anchor = anchors_.empty() ? nullptr : anchor_inside(block, next)) {
        // A locked page begins inside the block: the lines before it end this page.
        const auto end = static_cast<std::size_t>(anchor->line);
        if (height_of(all, next, end) + reserve <= room + kFitTolerance) {
          put(block, all, next, end);
          next = end;
          break_inside(block, anchor);
          continue;
        }
      } else if (height_of(all, next, all.size()) <= room + kFitTolerance) {
        put(block, all, next, all.size());
        return;
      }
      std::size_t fit = 0;
      double sum = 0;
      while (next + fit < all.size() &&
             sum + all[next + fit].height + reserve <= room + kFitTolerance) {
        sum += all[next + fit].height;
        ++fit;
      }
      const std::size_t left_over = all.size() - next - fit;
      if (!block.splittable() || fit < 2 || left_over < 2) {
        if (at_top()) {
          put(block, all, next, all.size());
          return;
        }
        new_page();
        continue;
      }
      put(block, all, next, next + fit);
      next += fit;
      break_inside(block, nullptr);
    }
  }

  // Ends the page inside a block that goes on on the next: a speech says so at both ends.
  void break_inside(const Block& block, const Anchor* anchor) {
    if (block.type == ElementType::Dialogue) {
      page_.lines.push_back(lines::placed(added_line("(MORE)"), cursor_));
    }
    new_page();
    if (anchor) {
      label_page(*anchor);
      ++next_anchor_;
    }
    if (block.type == ElementType::Dialogue && !block.cue.empty()) {
      Line cue = lines::placed(added_line(block.cue + " (CONT'D)"), cursor_);
      cursor_ += cue.height;
      page_.lines.push_back(std::move(cue));
    }
  }

  void put(const Block& block, std::vector<Line>& all, std::size_t from, std::size_t to) {
    if (from < to) note_start(block.elements.front(), static_cast<int>(from));
    if (from == 0) {
      begin_block(block);
      if (block.scene_number) {
        const std::string& number = *block.scene_number;
        for (double x : {kSceneNumberLeftX, kSceneNumberRightX}) {
          Line line = lines::make_line(shaper_, lines::wrap(shaper_, number, kTextWidth).front(), x,
                                       kTextWidth, Align::Left);
          page_.lines.push_back(lines::placed(std::move(line), cursor_));
        }
      }
    }
    for (std::size_t i = from; i < to; ++i) {
      const double height = all[i].height;
      page_.lines.push_back(lines::placed(std::move(all[i]), cursor_));
      cursor_ += height;
    }
  }

  Line added_line(std::string_view text) {
    return lines::make_line(shaper_, lines::wrap(shaper_, text, kCharacterBox.width).front(),
                            kCharacterBox.x, kCharacterBox.width, Align::Left);
  }

  void add_page_number() {
    std::string text = page_.label.empty() ? std::to_string(page_.number) : page_.label;
    text += '.';
    const double left = add_header(text, kRight);
    // The current set and its date stand three spaces before the number.
    if (page_.current_revision) add_header(marks_->header, left - 3 * shaper_.space());
  }

  // A line of the page's header ending at `right`; returns where it begins.
  double add_header(const std::string& text, double right) {
    Line line = lines::wrap_lines(shaper_, text, kLeft, kTextWidth, Align::Left).front();
    line.x = right - line.width;
    const double x = line.x;
    page_.lines.push_back(lines::placed(std::move(line), kPageNumberTop));
    return x;
  }

  Shaper& shaper_;
  const PageSink& take_page_;
  const ElementList& elements_;
  const RevisionMarks* marks_;
  double top_;
  double bottom_limit_;
  std::vector<int> page_of_;
  std::deque<Block> ahead_;
  Page page_;
  double cursor_ = top_;
  bool last_page_ = false;
  // Revision marks: the last element a line was met of.
  bool seen_any_ = false;
  std::size_t last_seen_ = 0;
  // Locked pages.
  std::vector<Anchor> anchors_;
  std::size_t next_anchor_ = 0;
  std::string lock_number_;  // of the page under way, when a locked page begins on it
  std::string fold_end_;
  std::string kept_number_;  // of the last locked page begun
  std::size_t letters_ = 0;  // pages lettered on after it
};

}  // namespace

std::vector<int> paginate(Shaper& shaper, const ElementList& elements, const LayoutOptions& options,
                          Builder& builder, const PageSink& take_page) {
  return Paginator(shaper, elements, options, take_page).run(builder);
}

}  // namespace fennel::paging
