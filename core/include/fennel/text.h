// Unicode text rules shared by every format: white space, case, code-unit and
// grapheme counts. All strings are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fennel {

bool is_unicode_space(char32_t c);  // White_Space, which includes the line terminators
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
bool is_blank(std::string_view s);

// Default (locale-independent) full upper-casing, special-casing expansions included
// ("ß" -> "SS").
std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);
// At least one letter with distinct upper and lower forms, and the text equals its upper-casing.
bool is_in_capitals(std::string_view s);

std::size_t utf16_length(std::string_view s);

// UTF-16's surrogate arithmetic, written once for every reader and writer of code units.
constexpr bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}
constexpr bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
// The code point a high and a low surrogate stand for.
constexpr char32_t from_surrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
struct Utf16Units {
  char16_t unit[2];
  int count;
};
// The code units of `c`: itself below U+10000, a surrogate pair up to U+10FFFF, and
// U+FFFD beyond.
constexpr Utf16Units utf16_units(char32_t c) {
  if (c < 0x10000) return {{static_cast<char16_t>(c), 0}, 1};
  if (c > 0x10FFFF) return {{u'\uFFFD', 0}, 1};
  const char32_t v = c - 0x10000;
  return {{static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))},
          2};
}
// UTF-16 bytes in the given byte order as UTF-8: a byte-order mark at the start is left
// out, an unpaired surrogate reads as U+FFFD and an odd last byte is dropped.
std::string utf8_from_utf16(std::string_view bytes, bool big_endian);
// Grapheme clusters as the page's segmenter counts them.
std::vector<std::string_view> grapheme_clusters(std::string_view s);

// Decoding that never fails: a malformed byte reads as U+FFFD.
std::u32string decode_utf8(std::string_view s);
std::string encode_utf8(std::u32string_view s);
// Decodes the code point at `pos` and advances `pos` past it; a malformed sequence
// (its maximal ill-formed part, as browsers' decoders do) reads as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);
// Whether every sequence is well-formed UTF-8 (no overlong forms, surrogates or stray bytes).
bool is_valid_utf8(std::string_view s);
// The text unchanged when valid; otherwise each malformed sequence replaced by U+FFFD, so
// bytes from anywhere become text that can be stored, shown and put into JSON.
std::string valid_utf8(std::string_view s);

// Letters, combining marks and numbers bound whole words.
bool is_word_char(char32_t c);

// Lines split at LF, CR LF or a lone CR.
std::vector<std::string_view> split_lines(std::string_view text);
// Lines of a stored value split at line feeds only, a carriage return before one belonging to the
// break; a lone CR stays in the line.
std::vector<std::string_view> split_value_lines(std::string_view value);

}  // namespace fennel
