// `fennel convert INPUT OUTPUT`: read a script the way the page opens a file and
// write it in the format the output names.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "fennel/result.h"
#include "output_formats.h"

namespace fennel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The largest input read; a script of a thousand pages is a few megabytes.
inline constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

// Reads and classifies an input file as an opened text is classified; a ".json" file
// is read as the script document `convert` writes. On failure `error` holds one line
// for the user (the rejection message for a project file).
Result<InputScript> read_input(const std::string& path);

struct ConvertOptions {
  std::string input;
  std::string output;             // "-" for standard output
  std::optional<std::string> to;  // a format name; required with "-"
  bool scene_numbers = false;
  bool compress = true;               // --no-compress: PDF page contents stored as plain text
  Paper paper = Paper::Letter;        // --paper: the PDF's page size
  std::string revisions = "current";  // --revisions: the sets whose marks the PDF prints
};

// Messages go to `err` as one line each; the exit status is returned.
int run_convert(const ConvertOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fennel::cli
