/*
 * Lays out a script's elements into pages by feeding a block builder into the paginator, which
 * returns each element's page number. layout() gathers every page into one result and refreshes
 * the wrap cache. layout_pages() hands each page to the caller's sink and only reads the cache.
 */
#include "fennel/engine.h"

#include "blocks.h"
#include "paginator.h"
#include "pdf_cache.h"

namespace fennel {

Engine::Engine(Shaper shaper, FontLoader load_font)
    : shaper_(std::move(shaper)),
      load_font_(std::move(load_font)),
      wrap_cache_(std::make_unique<detail::WrapCache>()),
      pdf_cache_(std::make_unique<detail::PdfCache>()) {}
Engine::~Engine() = default;
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;

LayoutResult Engine::layout(const ElementList& elements, LayoutOptions options) {
  load_wanted_fonts(elements, {}, std::nullopt);
  // Starting a new generation before building lets sweep() afterwards keep only the entries whose
  // stamp equals it.
  ++wrap_cache_->generation;
  LayoutResult result;
  result.paper = options.paper;
  paging::Builder builder(shaper_, *wrap_cache_, elements, options, true);
  const PageSink keep = [&result](Page page) { result.pages.push_back(std::move(page)); };
  result.page_of = paging::paginate(shaper_, elements, options, builder, keep);
  wrap_cache_->sweep();
  return result;
}

std::vector<int> Engine::layout_pages(const ElementList& elements, LayoutOptions options,
                                      const PageSink& take_page) {
  load_wanted_fonts(elements, {}, std::nullopt);
  // Passing false and neither bumping nor sweeping leaves the cache as the last full layout left
  // it.
  paging::Builder builder(shaper_, *wrap_cache_, elements, options, false);
  return paging::paginate(shaper_, elements, options, builder, take_page);
}

}  // namespace fennel
