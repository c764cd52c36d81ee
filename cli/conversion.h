// What one conversion works from: the script read from the input and what the user asked of
// the output. Every writer takes these; the format table maps extensions to writers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fennel/json_shapes.h"
#include "fennel/model.h"
#include "fennel/page_geometry.h"

namespace fennel::cli {

// What was read from the input, handed to every writer.
struct InputScript {
  Script script;
  std::vector<HistoryEntry> history;  // only a project file brings history
  std::optional<std::string> id;      // a project file's own id
  // One line for standard error when the file was damaged but some of it was read.
  std::optional<std::string> warning;
};

// What a writer tells the user besides its bytes.
struct OutputReport {
  std::vector<std::string> notes;    // shown on standard error once the file is written
  std::optional<std::string> error;  // nothing could be written
};

struct OutputOptions {
  bool scene_numbers = false;
  std::string now;       // ISO time of this conversion
  bool compress = true;  // PDF: deflate the page contents
  OutputReport* report = nullptr;
  Paper paper = Paper::Letter;  // PDF
  // PDF: the revision sets whose marks print ("current", "all", "none").
  std::string revisions = "current";
};

}  // namespace fennel::cli
