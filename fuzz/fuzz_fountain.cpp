// Fountain under random text: the file and body readers, then the writers on what they
// read, and the body reader again on the writer's own output with its sidecar. Then the
// round-trip property on an element list built from the bytes: the body writer's text
// and sidecar read back as the same types, texts, languages and cue dual marks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fennel/fountain.h"
#include "fennel/text.h"

namespace {

using namespace fennel;

// Each element takes one control byte (type, language, dual) and the bytes up to the
// next 0xFF as its text, made valid UTF-8, single-line and trimmed.
ElementList elements_from(std::string_view data) {
  static constexpr std::string_view kLangs[] = {"", "en", "ta", "ml"};
  ElementList list;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const auto control = static_cast<unsigned char>(data[pos++]);
    std::size_t end = data.find('\xff', pos);
    if (end == std::string_view::npos) end = data.size();
    std::string text = encode_utf8(decode_utf8(data.substr(pos, end - pos)));
    pos = end + 1;
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    Element element;
    element.type = kElementTypes[control % 7];
    element.text = std::string(trim(text));
    const std::string_view lang = kLangs[(control / 7) % 4];
    if (!lang.empty()) element.lang = std::string(lang);
    element.dual = (control & 0x80) != 0;
    list.push_back(std::move(element));
  }
  return list;
}

// What the reader is expected to give back: dual marks live on cues only, and a
// parenthetical is written without its own outer parentheses.
Element expected(Element element) {
  if (element.type != ElementType::Character) element.dual = false;
  if (element.type == ElementType::Parenthetical) {
    std::string_view text = element.text;
    while (!text.empty() && text.front() == '(') text.remove_prefix(1);
    while (!text.empty() && text.back() == ')') text.remove_suffix(1);
    element.text = std::string(trim(text));
  }
  return element;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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

  const ElementList list = elements_from(text);
  const FountainBody list_body = write_fountain_body(list);
  const ElementList list_back = read_fountain_body(list_body.text, &list_body.sidecar);
  if (list_back.size() != list.size()) std::abort();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Element want = expected(list[i]);
    const Element& got = list_back[i];
    if (got.type != want.type || got.text != want.text || got.lang != want.lang ||
        got.dual != want.dual) {
      std::abort();
    }
  }
  return 0;
}
