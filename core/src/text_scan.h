// Small scanning helpers for recognising a file by its first characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace fennel {

// The white space of a JavaScript regular expression's \s (which, unlike Unicode's
// White_Space, includes the byte-order mark and leaves out U+0085).
bool is_js_space(char32_t c);

// Index of the first character at or after `i` that is not \s white space.
std::size_t skip_js_space(std::string_view text, std::size_t i);

// ASCII letters compared without case, as file extensions are.
bool ends_with_ignoring_case(std::string_view s, std::string_view suffix);

}  // namespace fennel
