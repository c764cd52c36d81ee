#include <algorithm>

#include "fennel/engine.h"
#include "fennel/printing.h"
#include "fennel/text.h"
#include "lines.h"

namespace fennel {

namespace {

// The lower block wraps within half the text width, so long contact or note lines break sooner
// than upper lines would.
constexpr double kLowerWidth = kTextWidth / 2;

// Reads one optional string member of an optional record through a pointer to member. An absent
// record and an absent member both give an empty view; otherwise the trimmed value is returned.
std::string_view field(const std::optional<TitlePage>& page,
                       std::optional<std::string> TitlePage::*member) {
  if (!page || !(*page.*member)) return {};
  return trim(*(*page.*member));
}

}  // namespace

std::optional<Page> Engine::title_page(std::string_view title,
                                       const std::optional<TitlePage>& record, Paper paper) {
  // Fonts must be in place before any wrapping below, because shaping a line needs a font for
  // every script in the title or the record.
  load_wanted_fonts({}, title, record);
  const std::string upper_title = to_upper(trim(title));
  const std::string_view credit = field(record, &TitlePage::credit);
  const std::string_view author = field(record, &TitlePage::author);
  const std::string_view source = field(record, &TitlePage::source);

  // A blank separates the title from a credit and the author from a source, and only
  // when that entry is there.
  std::vector<std::optional<std::string_view>> upper;
  // A nullopt entry stands for one blank line. A full record gives title, blank, credit, author,
  // blank, source, which puts them at tops 264, 288, 300, 324 on Letter.
  if (!upper_title.empty()) upper.emplace_back(upper_title);
  if (!credit.empty()) {
    upper.emplace_back(std::nullopt);
    upper.emplace_back(credit);
  }
  if (!author.empty()) upper.emplace_back(author);
  if (!source.empty()) {
    upper.emplace_back(std::nullopt);
    upper.emplace_back(source);
  }

  std::vector<std::string_view> lower;
  // The lower block keeps this fixed order of fields. A field with several written lines gives one
  // entry per line.
  for (auto member :
       {&TitlePage::draft_date, &TitlePage::contact, &TitlePage::copyright, &TitlePage::notes}) {
    const std::string_view value = field(record, member);
    if (value.empty()) continue;
    for (std::string_view piece : split_lines(value)) lower.push_back(piece);
  }
  if (record) {
    // Extra entries come after the named fields and are trimmed here, since field() is not used
    // for them.
    for (const TitlePageEntry& entry : record->more) {
      for (std::string_view piece : split_lines(trim(entry.value))) lower.push_back(piece);
    }
  }

  // Whitespace-only values have already trimmed to empty, so a blank title with blank notes
  // returns nullopt.
  const bool upper_has_text =
      !upper_title.empty() || !credit.empty() || !author.empty() || !source.empty();
  if (!upper_has_text && lower.empty()) return std::nullopt;

  Page page;
  // Number 0 sets the title page apart from script pages, which are numbered from 1.
  page.number = 0;
  const PaperGeometry& geometry = paper_geometry(paper);
  double cursor = geometry.page.height / 3;  // 264 on Letter
  for (const auto& entry : upper) {
    // A blank entry only moves the cursor down by one line unit.
    if (!entry) {
      cursor += kLineUnit;
      continue;
    }
    // An entry such as a two-line source breaks into written lines. Each one is wrapped separately
    // and centred within the text width from the left margin.
    for (std::string_view piece : split_lines(*entry)) {
      const PrintedText printed = print_title_line(piece);
      for (Line& line : lines::wrap_lines(shaper_, printed.text, kMargin.left, kTextWidth,
                                          lines::Align::Centre, printed.styles)) {
        // The height is read before the line is moved into the page.
        const double height = line.height;
        page.lines.push_back(lines::placed(std::move(line), cursor));
        cursor += height;
      }
    }
  }

  std::vector<Line> lower_lines;
  double lower_height = 0;
  for (std::string_view piece : lower) {
    const PrintedText printed = print_title_line(piece);
    for (Line& line : lines::wrap_lines(shaper_, printed.text, kMargin.left, kLowerWidth,
                                        lines::Align::Left, printed.styles)) {
      lower_height += line.height;
      lower_lines.push_back(std::move(line));
    }
  }
  // A lower block too long to end at the bottom limit below the upper one starts a blank line
  // under it instead, so the two never overlap; it then runs on into the bottom margin.
  const bool upper_placed = !page.lines.empty();
  // The lower block ends exactly at the bottom limit. On Letter, three 12 pt lines get tops 684,
  // 696 and 708 and end at 720.
  cursor = geometry.bottom_limit() - lower_height;
  // Example: a full upper block ends at 336 + 12 = 348, so an overlong lower block starts at 360.
  if (upper_placed)
    cursor = std::max(cursor, page.lines.back().y + page.lines.back().height + kLineUnit);
  for (Line& line : lower_lines) {
    const double height = line.height;
    page.lines.push_back(lines::placed(std::move(line), cursor));
    cursor += height;
  }
  return page;
}

}  // namespace fennel
