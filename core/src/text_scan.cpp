/*
 * Lenient scanning helpers. decode_at reads one UTF-8 character by its lead byte, skip_js_space
 * uses it to step over code points in is_js_space's set, and ends_with_ignoring_case compares
 * bytes with ASCII-only case folding.
 */
#include "text_scan.h"

namespace fennel {
namespace {

// Decodes one character at `i`; malformed bytes yield U+FFFD and a length of 1.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& length) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  length = 1;
  if (b0 < 0x80) return b0;
  std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0xFFFD;
  // 0x7F >> n keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
  // four.
  char32_t c = b0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b & 0x3F);
  }
  length = n;
  return c;
}

}  // namespace

bool is_js_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::size_t skip_js_space(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    std::size_t length = 1;
    // A malformed byte decodes to U+FFFD, which is not a space, so skipping stops there; the
    // result is the first non-space index or text.size().
    if (!is_js_space(decode_at(text, i, length))) break;
    i += length;
  }
  return i;
}

bool ends_with_ignoring_case(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  const std::string_view tail = s.substr(s.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char a = tail[i], b = suffix[i];
    // Only ASCII letters are folded; bytes of 0x80 and above must match exactly, and an empty
    // suffix always matches.
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace fennel
