// The small pieces of PDF syntax the writer is made of: numbers, strings, references.
// Internal to the PDF writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fennel {

// A computed number: rounded to 3 decimals (halves away from zero), trailing zeros and
// then a trailing point dropped, minus zero written 0. 599.609375 -> "599.609".
void append_pdf_number(std::string& out, double value);
std::string pdf_number(double value);

// A glyph id as a hex string of four lowercase digits: "<002a>".
void append_pdf_glyph(std::string& out, std::uint32_t gid);
// Adds a glyph id to the glyph string `out` ends with: "<002a>" becomes "<002a0031>".
void extend_pdf_glyphs(std::string& out, std::uint32_t gid);

// UTF-16 code units of one code point in uppercase hex, four digits each ("00E9",
// "D83DDE00").
void append_utf16_hex(std::string& out, char32_t c);

// Unicode text as a hex string with a byte order mark: "<FEFF005200E9>".
std::string pdf_text_string(std::string_view utf8);

// "n 0 R".
std::string pdf_ref(int object);

}  // namespace fennel
