// `fennel convert … script.pdf`: the script laid out and written as PDF with the fonts
// the build carries beside the program.
#pragma once

#include <string>

#include "conversion.h"

namespace fennel::cli {

std::string write_pdf_output(const InputScript& input, const OutputOptions& options);

}  // namespace fennel::cli
