#include "fennel/text.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>

namespace fennel {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Upper-case mappings that expand to more than one code point. utf8proc only knows
// the simple one-to-one mappings; the page's upper-casing applies these as well, so
// the engine must too or a cue like "straße" would compare differently on each side.
struct Expansion {
  char32_t from;
  std::array<char32_t, 3> to;  // zero-padded
};
// lower_bound in upper_expansion requires this table to stay sorted ascending by from; an entry
// added out of order may not be found.
constexpr Expansion kUpperExpansions[] = {
    {0x00DF, {0x0053, 0x0053}},         {0x0149, {0x02BC, 0x004E}},
    {0x01F0, {0x004A, 0x030C}},         {0x0390, {0x0399, 0x0308, 0x0301}},
    {0x03B0, {0x03A5, 0x0308, 0x0301}}, {0x0587, {0x0535, 0x0552}},
    {0x1E96, {0x0048, 0x0331}},         {0x1E97, {0x0054, 0x0308}},
    {0x1E98, {0x0057, 0x030A}},         {0x1E99, {0x0059, 0x030A}},
    {0x1E9A, {0x0041, 0x02BE}},         {0x1F50, {0x03A5, 0x0313}},
    {0x1F52, {0x03A5, 0x0313, 0x0300}}, {0x1F54, {0x03A5, 0x0313, 0x0301}},
    {0x1F56, {0x03A5, 0x0313, 0x0342}}, {0x1F80, {0x1F08, 0x0399}},
    {0x1F81, {0x1F09, 0x0399}},         {0x1F82, {0x1F0A, 0x0399}},
    {0x1F83, {0x1F0B, 0x0399}},         {0x1F84, {0x1F0C, 0x0399}},
    {0x1F85, {0x1F0D, 0x0399}},         {0x1F86, {0x1F0E, 0x0399}},
    {0x1F87, {0x1F0F, 0x0399}},         {0x1F88, {0x1F08, 0x0399}},
    {0x1F89, {0x1F09, 0x0399}},         {0x1F8A, {0x1F0A, 0x0399}},
    {0x1F8B, {0x1F0B, 0x0399}},         {0x1F8C, {0x1F0C, 0x0399}},
    {0x1F8D, {0x1F0D, 0x0399}},         {0x1F8E, {0x1F0E, 0x0399}},
    {0x1F8F, {0x1F0F, 0x0399}},         {0x1F90, {0x1F28, 0x0399}},
    {0x1F91, {0x1F29, 0x0399}},         {0x1F92, {0x1F2A, 0x0399}},
    {0x1F93, {0x1F2B, 0x0399}},         {0x1F94, {0x1F2C, 0x0399}},
    {0x1F95, {0x1F2D, 0x0399}},         {0x1F96, {0x1F2E, 0x0399}},
    {0x1F97, {0x1F2F, 0x0399}},         {0x1F98, {0x1F28, 0x0399}},
    {0x1F99, {0x1F29, 0x0399}},         {0x1F9A, {0x1F2A, 0x0399}},
    {0x1F9B, {0x1F2B, 0x0399}},         {0x1F9C, {0x1F2C, 0x0399}},
    {0x1F9D, {0x1F2D, 0x0399}},         {0x1F9E, {0x1F2E, 0x0399}},
    {0x1F9F, {0x1F2F, 0x0399}},         {0x1FA0, {0x1F68, 0x0399}},
    {0x1FA1, {0x1F69, 0x0399}},         {0x1FA2, {0x1F6A, 0x0399}},
    {0x1FA3, {0x1F6B, 0x0399}},         {0x1FA4, {0x1F6C, 0x0399}},
    {0x1FA5, {0x1F6D, 0x0399}},         {0x1FA6, {0x1F6E, 0x0399}},
    {0x1FA7, {0x1F6F, 0x0399}},         {0x1FA8, {0x1F68, 0x0399}},
    {0x1FA9, {0x1F69, 0x0399}},         {0x1FAA, {0x1F6A, 0x0399}},
    {0x1FAB, {0x1F6B, 0x0399}},         {0x1FAC, {0x1F6C, 0x0399}},
    {0x1FAD, {0x1F6D, 0x0399}},         {0x1FAE, {0x1F6E, 0x0399}},
    {0x1FAF, {0x1F6F, 0x0399}},         {0x1FB2, {0x1FBA, 0x0399}},
    {0x1FB3, {0x0391, 0x0399}},         {0x1FB4, {0x0386, 0x0399}},
    {0x1FB6, {0x0391, 0x0342}},         {0x1FB7, {0x0391, 0x0342, 0x0399}},
    {0x1FBC, {0x0391, 0x0399}},         {0x1FC2, {0x1FCA, 0x0399}},
    {0x1FC3, {0x0397, 0x0399}},         {0x1FC4, {0x0389, 0x0399}},
    {0x1FC6, {0x0397, 0x0342}},         {0x1FC7, {0x0397, 0x0342, 0x0399}},
    {0x1FCC, {0x0397, 0x0399}},         {0x1FD2, {0x0399, 0x0308, 0x0300}},
    {0x1FD3, {0x0399, 0x0308, 0x0301}}, {0x1FD6, {0x0399, 0x0342}},
    {0x1FD7, {0x0399, 0x0308, 0x0342}}, {0x1FE2, {0x03A5, 0x0308, 0x0300}},
    {0x1FE3, {0x03A5, 0x0308, 0x0301}}, {0x1FE4, {0x03A1, 0x0313}},
    {0x1FE6, {0x03A5, 0x0342}},         {0x1FE7, {0x03A5, 0x0308, 0x0342}},
    {0x1FF2, {0x1FFA, 0x0399}},         {0x1FF3, {0x03A9, 0x0399}},
    {0x1FF4, {0x038F, 0x0399}},         {0x1FF6, {0x03A9, 0x0342}},
    {0x1FF7, {0x03A9, 0x0342, 0x0399}}, {0x1FFC, {0x03A9, 0x0399}},
    {0xFB00, {0x0046, 0x0046}},         {0xFB01, {0x0046, 0x0049}},
    {0xFB02, {0x0046, 0x004C}},         {0xFB03, {0x0046, 0x0046, 0x0049}},
    {0xFB04, {0x0046, 0x0046, 0x004C}}, {0xFB05, {0x0053, 0x0054}},
    {0xFB06, {0x0053, 0x0054}},         {0xFB13, {0x0544, 0x0546}},
    {0xFB14, {0x0544, 0x0535}},         {0xFB15, {0x0544, 0x053B}},
    {0xFB16, {0x054E, 0x0546}},         {0xFB17, {0x0544, 0x053D}},
};

// Binary search over kUpperExpansions; returns null when c has no multi-code-point upper-case
// form.
const Expansion* upper_expansion(char32_t c) {
  const auto* end = std::end(kUpperExpansions);
  const auto* it = std::lower_bound(std::begin(kUpperExpansions), end, c,
                                    [](const Expansion& e, char32_t v) { return e.from < v; });
  return it != end && it->from == c ? it : nullptr;
}

char32_t simple_upper(char32_t c) {
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}
char32_t simple_lower(char32_t c) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

utf8proc_category_t category(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}

bool has_case_forms(char32_t c) {
  return upper_expansion(c) != nullptr || simple_upper(c) != c || simple_lower(c) != c;
}

// Beyond the cased letter categories, any code point with a case mapping counts, so characters
// outside Lu, Ll and Lt still count when a mapping changes them.
bool is_cased(char32_t c) {
  const auto cat = category(c);
  return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL ||
         cat == UTF8PROC_CATEGORY_LT || has_case_forms(c);
}

// Lets is_final_sigma look past the listed code points and past mark, format, modifier-letter and
// modifier-symbol categories when it searches for the neighbouring cased letter.
bool is_case_ignorable(char32_t c) {
  switch (c) {
    case 0x0027:
    case 0x002E:
    case 0x003A:
    case 0x00B7:
    case 0x2018:
    case 0x2019:
    case 0x2024:
    case 0xFE52:
    case 0xFF07:
    case 0xFF0E:
      return true;
    default:
      break;
  }
  const auto cat = category(c);
  return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_ME ||
         cat == UTF8PROC_CATEGORY_CF || cat == UTF8PROC_CATEGORY_LM || cat == UTF8PROC_CATEGORY_SK;
}

// Greek capital sigma lower-cases to the final form at the end of a word.
bool is_final_sigma(const std::u32string& text, std::size_t at) {
  // Scanning back past ignorable code points, the first other one must be cased; scanning forward,
  // the first other one must be uncased, or the text must end. For "ΟΔΟΣ" the sigma at index 3 has
  // "Ο" before it and nothing after it, so it is final; a lone "Σ" has nothing cased before it, so
  // it is not.
  bool cased_before = false;
  for (std::size_t i = at; i-- > 0;) {
    if (is_case_ignorable(text[i])) continue;
    cased_before = is_cased(text[i]);
    break;
  }
  if (!cased_before) return false;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (is_case_ignorable(text[i])) continue;
    return !is_cased(text[i]);
  }
  return true;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Precondition: pos < s.size(). The allowed range of the first continuation byte is narrowed for
// E0, ED, F0 and F4, which rejects overlong forms, surrogates and values above U+10FFFF; leads C0,
// C1 and F5 upward are rejected outright.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t needed = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // UTF-16 surrogates are not characters
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A bad lead byte consumes exactly one byte, so callers looping on pos always make progress.
    ++pos;
    return kReplacement;
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 0; k < needed; ++k, ++i) {
    if (i >= s.size()) {
      // A sequence cut off by the end of s consumes everything left and yields a single U+FFFD.
      pos = i;
      return kReplacement;
    }
    const unsigned char b = byte(i);
    if (b < low || b > high) {
      pos = i;  // the offending byte starts the next sequence
      return kReplacement;
    }
    // Only the first continuation byte has a narrowed range; later ones accept the full 0x80 to
    // 0xBF.
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  pos = i;
  return cp;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t at = pos;
    // A U+FFFD result passes only when the consumed bytes are a real encoded U+FFFD, since the
    // decoder returns the same value for malformed input.
    if (next_code_point(s, pos) == 0xFFFD && s.substr(at, pos - at) != "\uFFFD") return false;
  }
  return true;
}

std::string valid_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  // Every malformed span becomes one U+FFFD. A bad lead byte gives one per byte, and a sequence
  // broken by a bad continuation gives one before that byte is decoded afresh. For example,
  // "\xE2(" becomes U+FFFD followed by "(".
  for (std::size_t pos = 0; pos < s.size();) append_utf8(out, next_code_point(s, pos));
  return out;
}

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  // s.size() bounds the code point count, since each code point takes at least one byte.
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) out.push_back(next_code_point(s, pos));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  // Values above U+10FFFF and values that is_surrogate accepts become U+FFFD, so every call
  // appends a well-formed sequence of one to four bytes.
  if (c > 0x10FFFF || is_surrogate(c)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view s) {
  std::string out;
  // Reserving s.size() is only a lower bound; code points above 0x7F take two to four bytes.
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

std::string_view trim_start(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    // A byte below 0x80 is a whole code point, so it is tested without decoding; a malformed
    // non-ASCII sequence decodes to U+FFFD, which is not a space, and that stops the trim.
    if (b < 0x80) {
      if (!is_unicode_space(b)) break;
      ++pos;
      continue;
    }
    std::size_t next = pos;
    if (!is_unicode_space(next_code_point(s, next))) break;
    pos = next;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    const auto b = static_cast<unsigned char>(s[end - 1]);
    if (b < 0x80) {
      if (!is_unicode_space(b)) break;
      --end;
      continue;
    }
    // Back up to the lead byte of the last sequence. Decoding resynchronises at every
    // byte that is not a continuation byte, so the last code point is well-formed
    // only when a sequence starting there ends exactly at `end`.
    std::size_t start = end - 1;
    // At most three continuation bytes are stepped over, the most a well-formed sequence can have.
    // For a trailing two-byte U+00A0, start lands on its lead byte, the decode ends exactly at end
    // and yields a space, so both bytes are trimmed.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
      --start;
    }
    std::size_t next = start;
    // Decoding inside s.substr(0, end) keeps a sequence that claims more bytes than remain from
    // reading past end.
    const char32_t c = next_code_point(s.substr(0, end), next);
    if (next != end || !is_unicode_space(c)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
  return trim_end(trim_start(s));
}

bool is_blank(std::string_view s) {
  // Only leading space has to be removed to see whether anything remains, so trim_end is not
  // needed.
  return trim_start(s).empty();
}

std::string to_upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = next_code_point(s, pos);
    if (c < 0x80) {
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c));
      continue;
    }
    // An expansion writes up to three code points, skipping the zero padding, so the result can be
    // longer than the input; other code points use utf8proc's one-to-one mapping.
    if (const Expansion* e = upper_expansion(c)) {
      for (char32_t t : e->to) {
        if (t != 0) append_utf8(out, t);
      }
    } else {
      append_utf8(out, simple_upper(c));
    }
  }
  return out;
}

std::string to_lower(std::string_view s) {
  // The whole text is decoded first because choosing a sigma form needs the code points on both
  // sides of it.
  const std::u32string text = decode_utf8(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == 0x0130) {  // capital I with dot keeps its dot as a combining mark
      append_utf8(out, U'i');
      append_utf8(out, 0x0307);
    } else if (c == 0x03A3) {
      append_utf8(out, is_final_sigma(text, i) ? 0x03C2 : 0x03C3);
    } else {
      append_utf8(out, simple_lower(c));
    }
  }
  return out;
}

bool is_in_capitals(std::string_view s) {
  // Upper-casing maps each code point on its own and never maps a code point to a
  // sequence starting with itself, so the text is its own upper-casing exactly when
  // every code point is.
  bool has_cased_letter = false;
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t c = next_code_point(s, pos);
    if (c < 0x80) {
      if (c >= 'a' && c <= 'z') return false;
      has_cased_letter = has_cased_letter || (c >= 'A' && c <= 'Z');
      continue;
    }
    if (upper_expansion(c) != nullptr || simple_upper(c) != c) return false;
    // A code point counts as a cased letter when lower-casing changes it; text with none, such as
    // "123!", is not in capitals, while "ÉTÉ" is.
    has_cased_letter = has_cased_letter || simple_lower(c) != c;
  }
  return has_cased_letter;
}

std::size_t utf16_length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    // Malformed bytes are counted as the U+FFFD the decoder returns for them.
    n += static_cast<std::size_t>(utf16_units(next_code_point(s, pos)).count);
  }
  return n;
}

std::string utf8_from_utf16(std::string_view bytes, bool big_endian) {
  // Only a byte-order mark matching big_endian is removed; an opposite one stays and decodes as an
  // ordinary unit.
  if (bytes.starts_with(big_endian ? "\xFE\xFF" : "\xFF\xFE")) bytes.remove_prefix(2);
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
  };
  // A trailing odd byte is ignored. For little-endian bytes "41 00", unit gives 0x0041.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate is paired only when a full second unit remains and is a low surrogate;
    // otherwise it is passed on alone.
    if (is_high_surrogate(c) && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (is_low_surrogate(low)) {
        c = from_surrogates(c, low);
        i += 2;
      }
    }
    append_utf8(out, c);  // an unpaired surrogate becomes U+FFFD there
  }
  return out;
}

std::vector<std::string_view> grapheme_clusters(std::string_view s) {
  // The views point into s, so s must outlive the result; empty input yields an empty vector.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  std::size_t pos = 0;
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = 0;
  while (pos < s.size()) {
    const std::size_t at = pos;
    const auto c = static_cast<utf8proc_int32_t>(next_code_point(s, pos));
    // state carries utf8proc's break state from call to call, so rules spanning more than two code
    // points see earlier input; no break is tested before the first code point.
    if (at > 0 && utf8proc_grapheme_break_stateful(previous, c, &state)) {
      out.push_back(s.substr(start, at - start));
      start = at;
    }
    previous = c;
  }
  if (start < s.size()) out.push_back(s.substr(start));
  return out;
}

// Accepts letters, marks and numbers by category; apostrophes and joiners are not word characters
// here.
bool is_word_char(char32_t c) {
  switch (category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

// Splits on LF only and strips one CR before each LF; a CR at the very end is kept. The result
// always has at least one entry: "" gives {""} and "a\n" gives {"a", ""}.
std::vector<std::string_view> split_value_lines(std::string_view value) {
  std::vector<std::string_view> lines;
  for (;;) {
    std::size_t lf = value.find('\n');
    std::string_view line = value.substr(0, lf);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    value.remove_prefix(lf + 1);
  }
  return lines;
}

// LF, CR and CRLF each count as one break, so "a\r\nb" gives {"a", "b"} while "a\r\rb" gives {"a",
// "", "b"}; a trailing break adds an empty last line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace fennel
