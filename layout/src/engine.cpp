#include "fennel/engine.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "fennel/printing.h"
#include "fennel/text.h"
#include "lines.h"

namespace fennel {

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

namespace {

using lines::Align;

constexpr double kFitTolerance = 0.01;

// Every paper shares the left margin and the line's width, so everything placed across
// the line is measured from the left margin.
constexpr double kLeft = kMargin.left;
constexpr double kRight = kLeft + kTextWidth;  // 540

constexpr double kDualGutter = 24;
constexpr double kDualColumnWidth = (kTextWidth - kDualGutter) / 2;  // 204
constexpr double kDualLeftX = kLeft;
constexpr double kDualRightX = kLeft + kDualColumnWidth + kDualGutter;  // 336
constexpr double kDualParentheticalIndent = 2 * kColumnUnit;

constexpr double kSceneNumberLeftX = kLeft - 44;
constexpr double kSceneNumberRightX = kRight + 12;
constexpr double kPageNumberTop = 36;
constexpr std::size_t kTypicalLinesPerPage = 64;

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
constexpr Box kCharacterBox = box_of(ElementType::Character);  // x 266.4, width 273.6

bool is_speech(ElementType type) {
  return type == ElementType::Dialogue || type == ElementType::Parenthetical;
}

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

double height_of(const std::vector<Line>& lines, std::size_t from, std::size_t to) {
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
          LayoutOptions options, bool remember)
      : shaper_(shaper),
        cache_(cache),
        elements_(elements),
        remember_(remember),
        sides_(dual_pairing(elements)),
        printer_({options.numbers, true}) {}

  // The next block, or nothing once every element has been read.
  std::optional<Block> next() {
    while (i_ < elements_.size()) {
      if (sides_[i_] == DualSide::Left) {
        std::size_t left_end = i_;
        while (left_end < elements_.size() && sides_[left_end] == DualSide::Left) ++left_end;
        std::size_t right_end = left_end;
        while (right_end < elements_.size() && sides_[right_end] == DualSide::Right) ++right_end;
        Block block = dual_block(i_, left_end, right_end);
        block.space = previous_ ? kLineUnit : 0;
        block.break_before = std::exchange(break_pending_, false);
        block.unprinted = std::exchange(unprinted_, {});
        previous_ = ElementType::Dialogue;
        i_ = right_end;
        return block;
      }
      const std::size_t i = i_++;
      const Element& element = elements_[i];
      const char carried = printer_.carried();
      const PrintedElement printed = printer_.next(element, false);
      if (!is_printed(printed.role)) {
        break_pending_ = break_pending_ || printed.role == MarkRole::PageBreak;
        unprinted_.push_back(i);
        continue;
      }
      Block block;
      block.elements = {i};
      block.type = element.type;
      block.lines = wrapped(Context::Page, element, box_of(element.type), i, carried, printed);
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

  // Elements after the last printed one that print nothing themselves.
  const std::vector<std::size_t>& trailing_unprinted() const { return unprinted_; }

 private:
  enum class Context : char { Page, DualLeft, DualRight };

  // The element's lines wrapped in `box`, with y 0, from the cache when the same text
  // was wrapped in the same place by the last layout.
  std::vector<Line> wrapped(Context context, const Element& element, const Box& box,
                            std::size_t index, char carried, const PrintedElement& printed) {
    std::string& key = cache_.key;
    key.assign(1, static_cast<char>(context));
    key.push_back(static_cast<char>(element.type));
    key.push_back(carried);
    key.push_back(printed.continued ? '1' : '0');
    key.append(element.text);
    auto found = cache_.entries.find(key);
    std::vector<Line> result;
    if (found != cache_.entries.end()) {
      found->second.used = cache_.generation;
      result = found->second.lines;
    } else {
      const std::string text =
          printed.deferred ? printer_.deferred_text(element, printed) : std::string();
      result = lines::wrap_lines(shaper_, printed.deferred ? text : printed.text, box.x, box.width,
                                 printed.role == MarkRole::Centred ? Align::Centre : box.align,
                                 printed.styles);
      if (remember_)
        cache_.entries.emplace(key, detail::WrapCache::Entry{result, cache_.generation});
    }
    for (Line& line : result) line.element = static_cast<int>(index);
    return result;
  }

  static double space_before(std::optional<ElementType> previous, ElementType type) {
    if (!previous) return 0;
    if (is_speech(type) && (*previous == ElementType::Character || is_speech(*previous))) {
      return 0;
    }
    return type == ElementType::SceneHeading ? 2 * kLineUnit : kLineUnit;
  }

  // One column of a dual block, stacked from offset 0; returns the column's height.
  double column(std::size_t from, std::size_t to, Context context, double column_x,
                std::vector<Line>& out) {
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
      for (Line& line : wrapped(context, element, box, i, carried, printer_.next(element, false))) {
        line.top = offset;
        offset += line.height;
        out.push_back(std::move(line));
      }
    }
    return offset;
  }

  Block dual_block(std::size_t begin, std::size_t left_end, std::size_t right_end) {
    Block block;
    block.dual = true;
    block.type = ElementType::Dialogue;
    for (std::size_t i = begin; i < right_end; ++i) block.elements.push_back(i);
    const double left = column(begin, left_end, Context::DualLeft, kDualLeftX, block.lines);
    const double right = column(left_end, right_end, Context::DualRight, kDualRightX, block.lines);
    block.dual_height = std::max(left, right);
    return block;
  }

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
  Paginator(Shaper& shaper, std::size_t element_count, const PaperGeometry& paper,
            const PageSink& take_page)
      : shaper_(shaper),
        take_page_(take_page),
        top_(paper.margin.top),
        bottom_limit_(paper.bottom_limit()),
        page_of_(element_count, 1) {
    page_.number = 1;
    page_.lines.reserve(kTypicalLinesPerPage);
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
      if (block.break_before && !at_top()) new_page();
      if (!at_top() && cursor_ + need > bottom_limit_ + kFitTolerance) new_page();
      if (!at_top()) cursor_ += block.space;
      if (block.dual) {
        begin_block(block);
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
    hand_on_page();
    return std::move(page_of_);
  }

 private:
  bool at_top() const { return cursor_ == top_; }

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
    if (page_.number != 1) add_page_number();
    take_page_(std::move(page_));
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
      if (height_of(all, next, all.size()) <= room + kFitTolerance) {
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
      if (block.type == ElementType::Dialogue) {
        page_.lines.push_back(lines::placed(added_line("(MORE)"), cursor_));
      }
      new_page();
      if (block.type == ElementType::Dialogue && !block.cue.empty()) {
        Line cue = lines::placed(added_line(block.cue + " (CONT'D)"), cursor_);
        cursor_ += cue.height;
        page_.lines.push_back(std::move(cue));
      }
    }
  }

  void put(const Block& block, std::vector<Line>& all, std::size_t from, std::size_t to) {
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
    Line line = lines::wrap_lines(shaper_, std::to_string(page_.number) + ".", kLeft, kTextWidth,
                                  Align::Left)
                    .front();
    line.x = kRight - line.width;
    page_.lines.push_back(lines::placed(std::move(line), kPageNumberTop));
  }

  Shaper& shaper_;
  const PageSink& take_page_;
  double top_;
  double bottom_limit_;
  std::vector<int> page_of_;
  std::deque<Block> ahead_;
  Page page_;
  double cursor_ = top_;
};

}  // namespace

Engine::Engine(Shaper shaper, FontLoader load_font)
    : shaper_(std::move(shaper)),
      load_font_(std::move(load_font)),
      wrap_cache_(std::make_unique<detail::WrapCache>()) {}
Engine::~Engine() = default;
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;

std::vector<FontKey> Engine::fonts_wanted(const ElementList& elements, std::string_view title,
                                          const std::optional<TitlePage>& page) const {
  std::vector<FontKey> wanted;
  if (!shaper_.fonts_open()) return wanted;
  auto scan = [&](std::string_view text) {
    for (FontKey key : shaper_.fonts_wanted(text)) {
      if (std::find(wanted.begin(), wanted.end(), key) == wanted.end()) wanted.push_back(key);
    }
  };
  for (const Element& element : elements) scan(element.text);
  scan(title);
  if (page) {
    for (const TitlePageField& f : kTitlePageFields) {
      if (const auto& value = *page.*f.member) scan(*value);
    }
    for (const TitlePageEntry& entry : page->more) scan(entry.value);
  }
  return wanted;
}

void Engine::add_font(FontKey key, std::optional<std::string> bytes) {
  shaper_.add_font(key, bytes ? Font::load(key, std::move(*bytes)) : std::nullopt);
}

void Engine::load_wanted_fonts(const ElementList& elements, std::string_view title,
                               const std::optional<TitlePage>& page) {
  if (!load_font_) return;
  for (FontKey key : fonts_wanted(elements, title, page)) {
    add_font(key, load_font_(font_file_name(key)));
  }
}

LayoutResult Engine::layout(const ElementList& elements, LayoutOptions options) {
  load_wanted_fonts(elements, {}, std::nullopt);
  ++wrap_cache_->generation;
  LayoutResult result;
  result.paper = options.paper;
  Builder builder(shaper_, *wrap_cache_, elements, options, true);
  const PageSink keep = [&result](Page page) { result.pages.push_back(std::move(page)); };
  result.page_of =
      Paginator(shaper_, elements.size(), paper_geometry(options.paper), keep).run(builder);
  wrap_cache_->sweep();
  return result;
}

std::vector<int> Engine::layout_pages(const ElementList& elements, LayoutOptions options,
                                      const PageSink& take_page) {
  load_wanted_fonts(elements, {}, std::nullopt);
  Builder builder(shaper_, *wrap_cache_, elements, options, false);
  return Paginator(shaper_, elements.size(), paper_geometry(options.paper), take_page).run(builder);
}

FontLoader font_folder_loader(std::string folder) {
  return [folder = std::move(folder)](std::string_view name) -> std::optional<std::string> {
    // Read at its size in one call: the fonts are read on every start of the command.
    std::ifstream in(folder + "/" + std::string(name), std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
  };
}

EngineOrError create_engine(FontLoader load_font, FontsOnDemand on_demand) {
  std::vector<Font> fonts;
  for (FontKey key : kFontKeys) {
    if (font_loaded_on_demand(key)) continue;
    const std::string_view name = font_file_name(key);
    std::optional<std::string> bytes = load_font(name);
    std::optional<Font> font = bytes ? Font::load(key, std::move(*bytes)) : std::nullopt;
    if (!font) return {nullptr, "could not load " + std::string(name)};
    fonts.push_back(std::move(*font));
  }
  if (on_demand == FontsOnDemand::HandedIn) load_font = nullptr;
  return {std::make_unique<Engine>(Shaper(std::move(fonts)), std::move(load_font)), {}};
}

}  // namespace fennel
