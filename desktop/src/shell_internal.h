#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fennel {

std::string_view trim_unicode_space(std::string_view text);
// Invalid sequences become U+FFFD, so the text is always safe to put into JSON.
std::string lossy_utf8(std::string_view bytes);
// Creates or truncates `path` and writes `bytes`; returns the failure text. With `fresh` the
// file must not exist yet and is never reached through a symbolic link.
std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            std::string_view bytes, bool fresh = false);
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace fennel
