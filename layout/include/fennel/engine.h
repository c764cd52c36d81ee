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
};

struct Page {
  int number = 0;           // 1 for the first script page; 0 for the title page
  std::vector<Line> lines;  // drawing order
  // The first element whose block was begun on this page.
  std::optional<std::size_t> first_element;
};

struct LayoutResult {
  std::vector<Page> pages;   // script pages only, numbered from 1
  std::vector<int> page_of;  // per input element: the page its block was begun on
  Paper paper = Paper::Letter;
};

struct LayoutOptions {
  bool numbers = false;  // scene numbers in both margins
  Paper paper = Paper::Letter;
};

// Takes each page of a layout as soon as it is complete.
using PageSink = std::function<void(Page page)>;

// Delivers the bytes of a font file by its name (font_file_name), or nothing.
using FontLoader = std::function<std::optional<std::string>(std::string_view file_name)>;
// Reads font files from a folder.
FontLoader font_folder_loader(std::string folder);

namespace detail {
struct WrapCache;
}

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

  // Pure apart from filling the shaper's word cache.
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

  Shaper shaper_;
  FontLoader load_font_;
  // The wrapped lines of each paragraph of the last layout, so an edit re-wraps only
  // the paragraphs it touched.
  std::unique_ptr<detail::WrapCache> wrap_cache_;
};

struct EngineOrError {
  std::unique_ptr<Engine> engine;
  std::string error;  // "could not load " and the file name, when engine is null
};
// Where an engine gets the fonts loaded on demand: from the loader it was made with, or
// from its caller through add_font (who asks fonts_wanted first; the loader is then used
// only while the engine is made).
enum class FontsOnDemand : bool { FromLoader, HandedIn };

// Loads the fonts every engine has in the order latin, Malayalam, Tamil and builds the
// shaper.
EngineOrError create_engine(FontLoader load_font,
                            FontsOnDemand on_demand = FontsOnDemand::FromLoader);

// Each scene's length on the printed page in eighths of a page, in heading order. A scene
// runs from the top of its heading's first line to the top of the next heading's (the
// white space a page break leaves belongs to the scene before it); the last runs to the
// bottom of the script's last line. Rounded to the nearest eighth, never below one.
std::vector<int> scene_eighths(const ElementList& elements, const LayoutResult& result);

// The layout result as JSON text:
// {"pages":[{"number","firstElement","lines":[...]}],"pageOf":[...]}.
std::string layout_to_json(const LayoutResult& result);

}  // namespace fennel
