// The formats `fennel convert` writes, keyed by the output's extension. A new format
// is one more row in the table in output_formats.cpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// Returns the file's bytes.
using OutputWriter = std::string (*)(const InputScript& input, const OutputOptions& options);

struct OutputFormat {
  std::string_view name;       // for --to
  std::string_view extension;  // with its dot, compared without case
  OutputWriter write;
};

std::span<const OutputFormat> output_formats();
const OutputFormat* format_for_path(std::string_view path);
const OutputFormat* format_named(std::string_view name);
// "fountain, fdx, txt, fennel, json"
std::string format_names();

}  // namespace fennel::cli
