// `fennel analyze INPUT`: who speaks, dialogue by language, dialogue against action,
// locations and scenes, with each scene's length on the printed page.
#pragma once

#include <ostream>
#include <string>

namespace fennel::cli {

struct AnalyzeOptions {
  std::string input;
  bool json = false;  // the analysis as JSON instead of the report
};

int run_analyze(const AnalyzeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fennel::cli
