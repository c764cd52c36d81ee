// Places a script's blocks on pages: where a page breaks, what a broken speech says at
// both ends, the locked pages' numbers, the revision asterisks and the page's header.
#pragma once

#include <vector>

#include "blocks.h"
#include "fennel/engine.h"

namespace fennel::paging {

// Places the blocks `builder` makes on pages, handing each page to `take_page` as soon as
// it is full. Returns the page of each element.
std::vector<int> paginate(Shaper& shaper, const ElementList& elements, const LayoutOptions& options,
                          Builder& builder, const PageSink& take_page);

}  // namespace fennel::paging
