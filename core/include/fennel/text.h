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
// Grapheme clusters as the page's segmenter counts them.
std::vector<std::string_view> grapheme_clusters(std::string_view s);

// Decoding that never fails: a malformed byte reads as U+FFFD.
std::u32string decode_utf8(std::string_view s);
std::string encode_utf8(std::u32string_view s);
// Decodes the code point at `pos` and advances `pos` past it; a malformed sequence
// (its maximal ill-formed part, as browsers' decoders do) reads as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);
// Whether decoding would read every byte as written (no U+FFFD put in).
bool is_valid_utf8(std::string_view s);

// Letters, combining marks and numbers bound whole words.
bool is_word_char(char32_t c);

// Lines split at LF, CR LF or a lone CR.
std::vector<std::string_view> split_lines(std::string_view text);
// Lines of a stored value split at line feeds only, a carriage return before one belonging to the
// break; a lone CR stays in the line.
std::vector<std::string_view> split_value_lines(std::string_view value);

}  // namespace fennel
