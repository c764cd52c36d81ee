// File I/O at the command's edge: whole-file reads, and writes that never leave a
// half-written target behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fennel::cli {

// The file's bytes, or the reason it could not be read in `error`. More than
// `max_bytes` is refused, without reading the rest, and `*too_large` set.
std::optional<std::string> read_whole_file(const std::string& path, std::string& error,
                                           std::size_t max_bytes = SIZE_MAX,
                                           bool* too_large = nullptr);

// Writes through a temporary file in the target's folder that is renamed over the
// target once complete and flushed. Returns the reason on failure; the target is then
// unchanged and the temporary file removed. A symbolic link is written through: the
// file it names is replaced and the link stays. A target that is not a regular file
// (a device such as /dev/null, a FIFO, a terminal) is written straight into.
std::optional<std::string> write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace fennel::cli
