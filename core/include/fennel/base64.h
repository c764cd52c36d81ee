// Base64 in the standard alphabet with padding (RFC 4648), as the page's btoa writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fennel {

std::string encode_base64(std::string_view bytes);

// Strict: line feeds and carriage returns may stand anywhere (wrapped text), but every other
// character must belong to the alphabet, the text must come in whole groups of four, "=" may
// only pad the last group, and the bits padding leaves over must be zero. Anything else is
// refused, so one text decodes to one sequence of bytes or to nothing.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace fennel
