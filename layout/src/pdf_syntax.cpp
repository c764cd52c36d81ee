/*
 * Writes the small PDF tokens the writer assembles: fixed-point numbers, hex glyph-id strings,
 * UTF-16 hex text and object references, mostly appended to a caller's string so no temporary is
 * built.
 */
#include "pdf_syntax.h"

#include <charconv>
#include <cmath>

#include "fennel/text.h"

namespace fennel {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

// Only the low 16 bits of value are written, as four hex digits, most significant first.
void append_hex4(std::string& out, std::uint32_t value, const char* digits) {
  out += digits[(value >> 12) & 0xF];
  out += digits[(value >> 8) & 0xF];
  out += digits[(value >> 4) & 0xF];
  out += digits[value & 0xF];
}

}  // namespace

void append_pdf_number(std::string& out, double value) {
  // Far beyond any page coordinate; keeps the integer conversion defined for any input.
  constexpr double kLimit = 1e15;
  double thousandths = std::round(value * 1000.0);  // halves away from zero
  // NaN, infinities and anything that rounds to zero, such as -0.0004, print as a bare 0.
  if (!std::isfinite(thousandths) || thousandths == 0) {
    out += '0';
    return;
  }
  if (thousandths > kLimit) thousandths = kLimit;
  if (thousandths < -kLimit) thousandths = -kLimit;
  // The sign is written separately and the magnitude split into whole part and thousandths, so
  // both parts are printed as non-negative numbers.
  auto scaled = static_cast<std::int64_t>(thousandths);
  if (scaled < 0) {
    out += '-';
    scaled = -scaled;
  }
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, scaled / 1000).ptr;
  out.append(buffer, end);
  // 2.5 gives 2500, printed as 2, then the fraction 500 becomes ".500" and loses its trailing
  // zeros to ".5"; a fraction of 0 writes no point at all.
  int fraction = static_cast<int>(scaled % 1000);
  if (fraction == 0) return;
  char digits[4] = {static_cast<char>('.'), static_cast<char>('0' + fraction / 100),
                    static_cast<char>('0' + fraction / 10 % 10),
                    static_cast<char>('0' + fraction % 10)};
  int length = 4;
  while (digits[length - 1] == '0') --length;
  out.append(digits, static_cast<std::size_t>(length));
}

std::string pdf_number(double value) {
  std::string out;
  append_pdf_number(out, value);
  return out;
}

void append_pdf_glyph(std::string& out, std::uint32_t gid) {
  // The most frequent write of all: one append instead of six.
  const char text[6] = {'<',
                        kLowerHex[(gid >> 12) & 0xF],
                        kLowerHex[(gid >> 8) & 0xF],
                        kLowerHex[(gid >> 4) & 0xF],
                        kLowerHex[gid & 0xF],
                        '>'};
  // The four digits hold the low 16 bits of the id.
  out.append(text, sizeof text);
}

void extend_pdf_glyphs(std::string& out, std::uint32_t gid) {
  // Overwrites the closing '>' with the new id's first digit, so out must already end with a glyph
  // string; the other three digits and a new '>' follow.
  out.back() = kLowerHex[(gid >> 12) & 0xF];
  const char rest[4] = {kLowerHex[(gid >> 8) & 0xF], kLowerHex[(gid >> 4) & 0xF],
                        kLowerHex[gid & 0xF], '>'};
  out.append(rest, sizeof rest);
}

void append_utf16_hex(std::string& out, char32_t c) {
  const Utf16Units units = utf16_units(c);
  // Each code unit is written as four uppercase digits, so a surrogate pair gives eight.
  for (int i = 0; i < units.count; ++i) append_hex4(out, units.unit[i], kUpperHex);
}

std::string pdf_text_string(std::string_view utf8) {
  std::string out = "<FEFF";
  for (char32_t c : decode_utf8(utf8)) append_utf16_hex(out, c);
  out += '>';
  return out;
}

std::string pdf_ref(int object) {
  // The generation number is always 0.
  return std::to_string(object) + " 0 R";
}

}  // namespace fennel
