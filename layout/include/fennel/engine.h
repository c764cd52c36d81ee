// The page layout engine: turns an element list into pages of positioned, shaped lines
// on US Letter or A4. Lengths are PDF points; y grows downward from the top edge of the page.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/model.h"
#include "fennel/page_geometry.h"
#include "fennel/result.h"
#include "fennel/shaper.h"

namespace fennel {

// The default paper's margins, US Letter.
inline constexpr PageMargins kMargin = paper_geometry(Paper::Letter).margin;

struct Line {
  double x = 0;      // left edge of the ink, after alignment
  double width = 0;  // word widths plus one word space between each pair
  double height = 0;
  double y = 0;  // top of the line box
  double baseline = 0;
  // Shared with the shaper's word cache.
  std::vector<std::shared_ptr<const Word>> words;
  std::vector<FontKey> fonts;  // distinct fonts of the words, in order of first use
  int element = -1;            // source element index; -1 for lines the engine adds itself
  std::optional<double> top;   // lines of a dual block: offset below the block's top
  // The revision set whose mark the line prints (its asterisk's too); 0 when none.
  int revision = 0;
};

struct Page {
  int number = 0;           // 1 for the first script page; 0 for the title page
  std::vector<Line> lines;  // drawing order
  // The first element whose block was begun on this page.
  std::optional<std::size_t> first_element;
  // The printed number when the pages are locked ("12A", "12-13"); empty otherwise.
  std::string label;
  // Where the page's first line comes from: its element, and how many of that element's
  // lines earlier pages hold.
  std::optional<std::size_t> start_element;
  int start_line = 0;
  // The page holds a mark of the current revision set.
  bool current_revision = false;
};

struct LayoutResult {
  std::vector<Page> pages;   // script pages only, numbered from 1
  std::vector<int> page_of;  // per input element: the page its block was begun on
  Paper paper = Paper::Letter;
};

// Which revision marks print: an asterisk at the right edge beside every line of a marked
// element, and one on the line where deleted elements were.
struct RevisionMarks {
  std::vector<int> sets;              // the ids of the sets whose marks print
  std::optional<int> current;         // pages holding its marks carry `header` beside their number
  std::string header;                 // "Blue Rev. 16/12/2026"
  std::optional<int> deleted_at_end;  // the set, when it prints
};

struct LayoutOptions {
  bool numbers = false;  // scene numbers in both margins
  Paper paper = Paper::Letter;
  std::optional<RevisionMarks> marks;
  // The pages kept when they were locked; empty when they are not.
  std::vector<LockedPage> locked_pages;
};

// The sets a printed script shows the marks of: the current one, every one, or none.
enum class RevisionChoice { Current, All, None };
std::optional<RevisionChoice> revision_choice_from(std::string_view key);  // "current", …
// The marks to print for `script` (nothing when it has no sets or none are chosen).
std::optional<RevisionMarks> revision_marks(const Script& script, RevisionChoice choice);
// "Blue Rev. 16/12/2026" for a set dated 2026-12-16; "Blue Rev." without a date.
std::string revision_header(const RevisionSet& set);
// What the script's own fields ask of its layout: the marks chosen, its locked pages, and
// scene numbers on while they are locked.
LayoutOptions script_layout_options(const Script& script, LayoutOptions options,
                                    RevisionChoice choice = RevisionChoice::Current);

// The locked pages that keep the pages of `result` (laid out from `elements`).
std::vector<LockedPage> lock_pages(const ElementList& elements, const LayoutResult& result);

// Takes each page of a layout as soon as it is complete.
using PageSink = std::function<void(Page page)>;

// Delivers the bytes of a font file by its name (font_file_name), or nothing.
using FontLoader = std::function<std::optional<std::string>(std::string_view file_name)>;
// Reads font files from a folder.
FontLoader font_folder_loader(std::string folder);

namespace detail {
struct WrapCache;
struct PdfCache;
}  // namespace detail

struct PdfOptions;

class Engine {
 public:
  // `load_font` supplies the fonts loaded on demand; without one they come only through
  // add_font.
  explicit Engine(Shaper shaper, FontLoader load_font = {});
  ~Engine();
  Engine(Engine&&) noexcept;
  Engine& operator=(Engine&&) noexcept;

  Shaper& shaper() { return shaper_; }
  const Shaper& shaper() const { return shaper_; }

  // Not pure: loads through the loader the on-demand fonts the elements need, fills the
  // shaper's word cache, and keeps the paragraphs it wrapped for the next layout (dropping
  // those of the last one it did not use). The pages depend only on the elements, the
  // options and the fonts given.
  LayoutResult layout(const ElementList& elements, LayoutOptions options = {});
  // The same pages, handed to `take_page` one at a time as each is complete, so a long
  // script is never held laid out whole. Reads the paragraphs the last layout wrapped but
  // keeps none itself. Returns the page of each element, as LayoutResult::page_of.
  std::vector<int> layout_pages(const ElementList& elements, LayoutOptions options,
                                const PageSink& take_page);
  // The title page (number 0) from the document title and title page record, or nothing
  // when there is neither a title nor any title page text.
  std::optional<Page> title_page(std::string_view title, const std::optional<TitlePage>& page,
                                 Paper paper = Paper::Letter);
  std::vector<std::string> missing_scripts() const { return shaper_.missing_scripts(); }

  // The on-demand fonts that these texts need and that the engine has not been given or
  // refused yet. layout and title_page ask the loader for them first; without a loader the
  // caller hands them in with add_font beforehand.
  std::vector<FontKey> fonts_wanted(const ElementList& elements, std::string_view title = {},
                                    const std::optional<TitlePage>& page = {}) const;
  // Bytes that hold no usable font, or none, leave the script drawn as empty boxes.
  void add_font(FontKey key, std::optional<std::string> bytes);

 private:
  void load_wanted_fonts(const ElementList& elements, std::string_view title,
                         const std::optional<TitlePage>& page);
  // The PDF writer keeps the pages it drew in the engine (see pdf.h).
  friend std::string make_pdf(Engine& engine, const ElementList& elements,
                              const PdfOptions& options);

  Shaper shaper_;
  FontLoader load_font_;
  // The wrapped lines of each paragraph of the last layout, so an edit re-wraps only
  // the paragraphs it touched.
  std::unique_ptr<detail::WrapCache> wrap_cache_;
  // The content streams and font subsets of the last PDF, for the next one; dropped when
  // the fonts change.
  std::unique_ptr<detail::PdfCache> pdf_cache_;
};

// Where an engine gets the fonts loaded on demand: from the loader it was made with, or
// from its caller through add_font (who asks fonts_wanted first; the loader is then used
// only while the engine is made).
enum class FontsOnDemand : bool { FromLoader, HandedIn };

// Loads the fonts every engine has in the order latin, Malayalam, Tamil and builds the
// shaper; fails with "could not load " and the file name of the first font that is
// missing or holds no font.
Result<std::unique_ptr<Engine>> create_engine(FontLoader load_font,
                                              FontsOnDemand on_demand = FontsOnDemand::FromLoader);

// Each scene's length on the printed page in eighths of a page, in heading order. A scene
// runs from the top of its heading's first line to the top of the next heading's (the
// white space a page break leaves belongs to the scene before it); the last runs to the
// bottom of the script's last line. Rounded to the nearest eighth, never below one.
std::vector<int> scene_eighths(const ElementList& elements, const LayoutResult& result);

// The layout result as JSON text:
// {"pages":[{"number","firstElement","lines":[...]}],"pageOf":[...]}.
std::string layout_to_json(const LayoutResult& result);
// What the editor takes from a layout after every pause in typing, without the glyphs:
// {"pages":[{"number","firstElement","label"?}],"pageOf":[...],"eighths":[...]}.
std::string layout_summary_json(const LayoutResult& result, const std::vector<int>& eighths);

}  // namespace fennel
