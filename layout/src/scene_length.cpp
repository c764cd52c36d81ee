#include <algorithm>
#include <cmath>

#include "fennel/engine.h"

namespace fennel {

namespace {

// A point of the printed script as if its pages' text areas were laid end to end. Lines
// that run past the bottom limit count as reaching it, so a page never holds more than one.
class ScriptPosition {
 public:
  explicit ScriptPosition(const PaperGeometry& paper)
      : top_(paper.margin.top), text_height_(paper.bottom_limit() - top_) {}

  double operator()(int page_number, double y) const {
    return (page_number - 1) * text_height_ + std::clamp(y - top_, 0.0, text_height_);
  }
  double top() const { return top_; }
  double eighth() const { return text_height_ / 8; }  // 81 on Letter

 private:
  double top_;
  double text_height_;  // 648 on Letter
};

}  // namespace

std::vector<int> scene_eighths(const ElementList& elements, const LayoutResult& result) {
  const ScriptPosition script_position(paper_geometry(result.paper));
  std::vector<double> starts;
  for (std::size_t i = 0; i < elements.size() && i < result.page_of.size(); ++i) {
    if (elements[i].type != ElementType::SceneHeading) continue;
    const int number = result.page_of[i];
    if (number < 1 || static_cast<std::size_t>(number) > result.pages.size()) continue;
    const Page& page = result.pages[static_cast<std::size_t>(number) - 1];
    const auto line = std::find_if(page.lines.begin(), page.lines.end(),
                                   [&](const Line& l) { return l.element == static_cast<int>(i); });
    if (line != page.lines.end()) starts.push_back(script_position(number, line->y));
  }
  if (starts.empty()) return {};

  double end = starts.back();
  for (const Page& page : result.pages) {
    for (const Line& line : page.lines) {
      // Page numbers sit above the text area and are no part of any scene.
      if (line.y < script_position.top()) continue;
      end = std::max(end, script_position(page.number, line.y + line.height));
    }
  }

  std::vector<int> eighths;
  eighths.reserve(starts.size());
  for (std::size_t s = 0; s < starts.size(); ++s) {
    const double length = (s + 1 < starts.size() ? starts[s + 1] : end) - starts[s];
    eighths.push_back(
        std::max(1, static_cast<int>(std::floor(length / script_position.eighth() + 0.5))));
  }
  return eighths;
}

}  // namespace fennel
