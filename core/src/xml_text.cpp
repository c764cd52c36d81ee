#include "xml_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "fennel/text.h"

namespace fennel {

namespace {

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A character reference starting at `pos` (just after "&#"), or nothing. References
// that name no Unicode scalar value are left as written, like unknown named entities;
// NUL, which no text may hold, reads as the replacement character.
std::optional<std::pair<char32_t, std::size_t>> character_reference(std::string_view s,
                                                                    std::size_t pos) {
  bool hex = pos < s.size() && (s[pos] == 'x');
  std::size_t i = hex ? pos + 1 : pos;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  bool too_large = false;
  while (i < s.size() && (hex ? is_hex_digit(s[i]) : is_ascii_digit(s[i]))) {
    char c = s[i];
    std::uint32_t digit = is_ascii_digit(c) ? static_cast<std::uint32_t>(c - '0')
                                            : static_cast<std::uint32_t>(ascii_lower(c) - 'a' + 10);
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF) {
      too_large = true;
      value = 0x110000;  // keeps the arithmetic bounded while the digits run on
    }
    ++digits;
    ++i;
  }
  if (digits == 0 || i >= s.size() || s[i] != ';') return std::nullopt;
  if (too_large || is_surrogate(value)) return std::nullopt;
  if (value == 0) value = 0xFFFD;
  return std::pair{static_cast<char32_t>(value), i + 1};
}

}  // namespace

bool is_xml_char(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

void append_xml_escaped(std::string& out, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) {
      const char32_t code_point = next_code_point(text, pos);
      if (is_xml_char(code_point)) append_utf8(out, code_point);
      continue;
    }
    ++pos;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

void append_xml_decoded(std::string& out, std::string_view s) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {{
      {"amp;", '&'},
      {"lt;", '<'},
      {"gt;", '>'},
      {"quot;", '"'},
      {"apos;", '\''},
  }};
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t amp = s.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(s.substr(pos));
      return;
    }
    out.append(s.substr(pos, amp - pos));
    pos = amp + 1;
    if (pos < s.size() && s[pos] == '#') {
      if (auto reference = character_reference(s, pos + 1)) {
        append_utf8(out, reference->first);
        pos = reference->second;
        continue;
      }
    } else {
      bool named = false;
      for (const auto& [name, c] : kNamed) {
        if (s.substr(pos, name.size()) == name) {
          out += c;
          pos += name.size();
          named = true;
          break;
        }
      }
      if (named) continue;
    }
    out += '&';
  }
}

}  // namespace fennel
