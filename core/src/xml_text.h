// Text inside XML: which characters a document may hold, escaping them for writing, and
// decoding character and entity references when reading.
#pragma once

#include <string>
#include <string_view>

namespace fennel {

// XML 1.0 allows tab, line feed and carriage return among the control characters, and
// no U+FFFE or U+FFFF; a file holding any other would not open anywhere.
bool is_xml_char(char32_t c);

// `text` as character data or an attribute value: markup characters escaped, characters
// no document may hold left out.
void append_xml_escaped(std::string& out, std::string_view text);

// `s` with its character references and the five predefined entities decoded. References
// that name no Unicode scalar value, and unknown entities, stay as written; a reference to
// NUL, which no text may hold, reads as the replacement character.
void append_xml_decoded(std::string& out, std::string_view s);

}  // namespace fennel
