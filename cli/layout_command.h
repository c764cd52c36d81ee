// `fennel layout INPUT`: the script's pages as the layout engine computes them, for
// tooling and tests.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "fennel/engine.h"
#include "output_formats.h"

namespace fennel::cli {

struct LayoutCommandOptions {
  std::string input;
  bool json = false;            // the whole layout result instead of the page summary
  bool scene_numbers = false;   // --numbers
  Paper paper = Paper::Letter;  // --paper
};

// An input script with an engine to lay it out, or nothing once the reason is on `err`.
struct LayoutInput {
  InputScript input;
  std::unique_ptr<Engine> engine;
};
std::optional<LayoutInput> read_for_layout(const std::string& path, std::ostream& err);

int run_layout(const LayoutCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fennel::cli
