// The formats `fennel convert` writes, keyed by the output's extension. A new format
// is one more row in the table in output_formats.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "conversion.h"

namespace fennel::cli {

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
