// File I/O at the command's edge: whole-file reads, and writes that never leave a
// half-written target behind. The desktop host writes through the same functions.
#pragma once

#include "fennel/files.h"

namespace fennel::cli {

using fennel::read_whole_file;
using fennel::write_file_atomically;
using fennel::write_output_file;

}  // namespace fennel::cli
