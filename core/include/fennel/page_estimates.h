// How many lines and pages a script will take, estimated from its text without laying it out:
// what the library, the analysis and the page's first page marks show before the layout has run.
#pragma once

#include <cstddef>
#include <vector>

#include "fennel/model.h"

namespace fennel {

// Lines and pages of the printed elements: what the page does not print counts nothing.
int line_estimate(const Element& element, const Element* previous);
int line_estimate(const ElementList& elements);
int page_estimate(const ElementList& elements);

struct EstimatedBreak {
  std::size_t element;
  int page;
  friend bool operator==(const EstimatedBreak&, const EstimatedBreak&) = default;
};
std::vector<EstimatedBreak> estimated_page_breaks(const ElementList& elements);

}  // namespace fennel
