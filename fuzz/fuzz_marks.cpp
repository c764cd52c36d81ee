// Fountain's presentation marks under random text: each line of the input is an element
// (its first byte picks the type). Every byte gets a code, the printed text is drawn
// from the element's own bytes in order, the editor's spans lie inside the text in
// order, and the plain-text writer reads the marks of the whole list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fennel/marks.h"
#include "fennel/plaintext.h"
#include "fennel/text.h"

namespace {

using namespace fennel;

void check(bool ok) {
  if (!ok) std::abort();
}

bool is_subsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ElementList list;
  std::size_t pos = 0;
  while (pos < input.size()) {
    std::size_t end = input.find('\n', pos);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    Element element;
    element.type = kElementTypes[static_cast<unsigned char>(line[0]) % 7];
    element.text = encode_utf8(decode_utf8(line.substr(1)));
    list.push_back(std::move(element));
  }

  MarkReader codes;
  MarkReader printer;
  for (const Element& element : list) {
    const MarkedText marked = codes.read(element.type, element.text);
    check(marked.codes.size() == element.text.size());
    const PrintedText printed = printer.print(element.type, element.text);
    check(printed.role == marked.role);
    check(printed.styles.empty() || printed.styles.size() == printed.text.size());
    check(is_printed(printed.role) || printed.text.empty());
    check(is_subsequence(printed.text, element.text));
    check(codes.carried() == printer.carried());
  }

  const auto marks = element_marks(list);
  check(marks.size() == list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!marks[i]) continue;
    const std::size_t units = utf16_length(list[i].text);
    std::size_t last = 0;
    for (const MarkSpan& span : marks[i]->spans) {
      check(span.from >= last && span.from < span.to && span.to <= units && span.code != 0);
      last = span.to;
    }
  }
  write_plain_text(list, "", std::nullopt, false);
  return 0;
}
