// `fennel layout INPUT`: the script's pages as the layout engine computes them, for
// tooling and tests.
#pragma once

#include <ostream>
#include <string>

namespace fennel::cli {

struct LayoutCommandOptions {
  std::string input;
  bool json = false;           // the whole layout result instead of the page summary
  bool scene_numbers = false;  // --numbers
};

int run_layout(const LayoutCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fennel::cli
