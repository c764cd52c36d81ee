// The project file reader under random text; a file it accepts, written again, must be
// accepted again with the same number of elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fennel/project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennel;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)is_project_file("script.fennel", text);

  std::optional<ProjectFile> file = read_project_file(text);
  if (!file) return 0;
  std::string written = write_project_file(file->script, file->id.value_or("id"), file->history,
                                           "2026-01-01T00:00:00.000Z");
  std::optional<ProjectFile> again = read_project_file(written);
  if (!again || again->script.elements.size() != file->script.elements.size() ||
      again->history.size() != file->history.size()) {
    std::abort();
  }
  return 0;
}
