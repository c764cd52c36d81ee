#include "build_folders.h"

#include <filesystem>

namespace fennel::cli {

std::string folder_beside_program(std::string_view name, std::string_view fallback) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string(fallback);
  return (program.parent_path().parent_path() / name).string();
}

}  // namespace fennel::cli
