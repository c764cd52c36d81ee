// Fountain under random text: the file and body readers, then the writers on what they
// read, and the body reader again on the writer's own output with its sidecar.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fennel/fountain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennel;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  FountainFile file = read_fountain_file(text);
  std::string written =
      write_fountain_file(file.elements, file.title.value_or(""), file.title_page, size % 2 == 0);
  FountainFile again = read_fountain_file(written);
  // Whatever the input, a written title is read back as a title.
  if (file.title && !file.title->empty() && !again.title) std::abort();

  ElementList body = read_fountain_body(text);
  for (std::size_t i = 0; i < body.size(); i += 3) body[i].lang = i % 2 == 0 ? "ta" : "ml";
  FountainBody out = write_fountain_body(body);
  ElementList back = read_fountain_body(out.text, &out.sidecar);
  // The sidecar only names positions the text reads back.
  for (const auto& [position, lang] : out.sidecar.lang) {
    if (position >= back.size() || lang.empty()) std::abort();
  }
  return 0;
}
