#pragma once

#include <string>
#include <string_view>

namespace fennel::cli {

// A folder the build places beside the program's own folder (build/bin/../fonts, build/bin/../web),
// or `fallback` when the program's path cannot be found.
std::string folder_beside_program(std::string_view name, std::string_view fallback);

}  // namespace fennel::cli
