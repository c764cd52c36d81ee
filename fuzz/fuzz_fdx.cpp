// Final Draft under random bytes. Whatever the reader recovers, writing it and reading
// the result back must keep every element's type and, parentheticals aside, its text
// (less the characters XML cannot hold), and keep the title; what was read back once
// must come back again with every dual pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fennel/fdx.h"
#include "fennel/text.h"

namespace {

using namespace fennel;

// The text as the writer can carry it: without the control characters, U+FFFE and
// U+FFFF that XML 1.0 forbids.
std::string xml_text(std::string_view text) {
  std::u32string kept;
  for (char32_t c : decode_utf8(text)) {
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) continue;
    kept += c;
  }
  return std::string(trim(encode_utf8(kept)));
}

FdxFile round_trip(const FdxFile& file) {
  return read_fdx(write_fdx(file.elements, file.title.value_or(""), file.title_page));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  FdxFile first = read_fdx(text);
  FdxFile second = round_trip(first);
  if (second.damaged) std::abort();
  if (second.elements.size() != first.elements.size()) std::abort();
  for (std::size_t i = 0; i < first.elements.size(); ++i) {
    const Element& a = first.elements[i];
    const Element& b = second.elements[i];
    if (a.type != b.type) std::abort();
    if (a.type != ElementType::Parenthetical && xml_text(a.text) != b.text) std::abort();
  }
  if (first.title && !xml_text(*first.title).empty() && second.title != xml_text(*first.title)) {
    std::abort();
  }

  FdxFile third = round_trip(second);
  if (third.elements.size() != second.elements.size()) std::abort();
  for (std::size_t i = 0; i < second.elements.size(); ++i) {
    if (third.elements[i].dual != second.elements[i].dual) std::abort();
  }
  return 0;
}
