// Final Draft under random bytes. Whatever the reader recovers, writing it and reading
// the result back must keep every element's type and, parentheticals aside, its text,
// and keep the title.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fennel/fdx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennel;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  FdxFile first = read_fdx(text);
  FdxFile second = read_fdx(write_fdx(first.elements, first.title.value_or(""), first.title_page));
  if (second.elements.size() != first.elements.size()) std::abort();
  for (std::size_t i = 0; i < first.elements.size(); ++i) {
    const Element& a = first.elements[i];
    const Element& b = second.elements[i];
    if (a.type != b.type) std::abort();
    if (a.type != ElementType::Parenthetical && a.text != b.text) std::abort();
  }
  if (first.title != second.title) std::abort();
  return 0;
}
