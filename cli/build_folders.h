#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fennel::cli {

// A folder the build places beside the program's own folder (build/bin/../fonts, build/bin/../web),
// or `fallback` when the program's path cannot be found.
std::string folder_beside_program(std::string_view name, std::string_view fallback);

// A program in the same folder as this one, or nothing when this program's path cannot be found.
std::optional<std::string> program_beside(std::string_view name);

// "fennel" under $XDG_DATA_HOME, or under ~/.local/share.
std::string default_data_folder();

}  // namespace fennel::cli
