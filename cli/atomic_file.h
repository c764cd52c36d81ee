// File I/O at the command's edge: whole-file reads, and writes that never leave a
// half-written target behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fennel::cli {

// The file's bytes, or the reason it could not be read in `error`.
std::optional<std::string> read_whole_file(const std::string& path, std::string& error);

// Writes through a temporary file in the target's folder that is renamed over the
// target once complete and flushed. Returns the reason on failure; the target is then
// unchanged and the temporary file removed.
std::optional<std::string> write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace fennel::cli
