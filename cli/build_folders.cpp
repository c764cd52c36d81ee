/*
 * Locates things relative to the running executable by reading Linux's /proc/self/exe link, and
 * picks the per-user data folder from XDG_DATA_HOME or HOME.
 */
#include "build_folders.h"

#include <cstdlib>
#include <filesystem>

namespace fennel::cli {

std::string folder_beside_program(std::string_view name, std::string_view fallback) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string(fallback);
  // Two parents up from the program itself: /x/build/bin/fennel with "fonts" gives /x/build/fonts.
  return (program.parent_path().parent_path() / name).string();
}

std::optional<std::string> program_beside(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return (program.parent_path() / name).string();
}

std::string default_data_folder() {
  const auto environment = [](const char* name) -> const char* {
    const char* value = std::getenv(name);
    // An empty variable is treated as unset, so it falls through to the next choice.
    return value != nullptr && *value != '\0' ? value : nullptr;
  };
  if (const char* data_home = environment("XDG_DATA_HOME")) {
    return std::string(data_home) + "/fennel";
  }
  if (const char* home = environment("HOME")) return std::string(home) + "/.local/share/fennel";
  // With neither variable set, the path is relative and resolves against the working directory.
  return ".local/share/fennel";
}

}  // namespace fennel::cli
