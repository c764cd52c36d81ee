/*
 * Converts between JSON text and nlohmann ordered_json values, matching JavaScript's JSON.parse
 * and JSON.stringify. A private recursive Parser walks the text once with a single cursor and
 * builds values depth first; any malformed input returns false up the call chain, which parse and
 * parse_skipping turn into an empty optional. Writing goes the other way through write,
 * write_object and append_number, which print integer-like keys first, numbers in JavaScript's
 * shortest form and non-finite floats as null. append_json_string escapes every string written
 * here, and it and the parser both check multi-byte text with utf8_sequence_length.
 */
#include "json_value.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fennel/text.h"

namespace fennel::json {
namespace {

// Stored shapes nest four levels at most; the limit only keeps hostile input from
// exhausting the stack of the recursive reader and writer.
constexpr std::size_t kMaxDepth = 256;

void append_hex4(std::string& out, unsigned value) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 when it is malformed.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  std::size_t len = 0;
  // lo and hi bound the second byte only; they narrow after E0, ED, F0 and F4 to refuse overlong
  // forms, surrogates and code points above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only start overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // Bytes 0x80 to 0xC1 and 0xF5 upward never start a sequence.
    return 0;
  }
  // A sequence cut short by the end of the text is malformed; this is checked before any
  // continuation byte is read. E2 82 AC gives 3.
  if (i + len > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return len;
}

// Reads JSON text into an ordered value the way JSON.parse does, in linear time: a
// repeated key keeps the position of its first occurrence and takes the last value.
// Hand-written because the element lists the page sends on every pause in typing are
// hundreds of kilobytes and the library's generic reader was most of a layout's time.
// What it accepts is what nlohmann's strict reader accepts: RFC 8259 text with an optional
// leading byte order mark, well-formed UTF-8, paired surrogate escapes, finite numbers.
class Parser {
 public:
  // text_ is a view, so the text must outlive the parser.
  explicit Parser(std::string_view text) : text_(text) {}

  // Exactly one value may appear, with whitespace around it: "1 2" fails because the cursor stops
  // at the 2.
  std::optional<Value> document() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    Value root;
    if (!value(root, 0)) return std::nullopt;
    skip_space();
    if (pos_ != text_.size()) return std::nullopt;
    return root;
  }

  // As `document`, but the members of the top-level object named in `skipped` are checked and
  // left empty (an empty array or object, or the value itself when it is neither).
  std::optional<Value> document_skipping(std::span<const std::string_view> skipped) {
    // Only members of the top-level object are affected, because is_skipped tests for depth 1.
    skipped_ = skipped;
    return document();
  }

 private:
  // Objects this small are searched for a repeated key directly; larger ones get an index.
  static constexpr std::size_t kLinearKeys = 16;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::span<const std::string_view> skipped_;

  // Depth 1 is what object receives for the members of the root object: document starts at 0 and
  // object adds one. A listed key met deeper down is read in full.
  bool is_skipped(std::string_view key, std::size_t depth) const {
    return depth == 1 && std::find(skipped_.begin(), skipped_.end(), key) != skipped_.end();
  }

  // A member's key and the colon after it, `key` replaced.
  bool member_key(std::string& key) {
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '"') return false;
    key.clear();
    if (!string(key)) return false;
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != ':') return false;
    ++pos_;
    return true;
  }

  // Over one value, checking its form and building nothing that nests.
  bool skip(Value& out, std::size_t depth) {
    skip_space();
    if (pos_ >= text_.size()) return false;
    const char open = text_[pos_];
    if (open != '[' && open != '{') return value(out, depth);
    if (depth >= kMaxDepth) return false;
    out = open == '[' ? Value::array() : Value::object();
    ++pos_;
    const char close = open == '[' ? ']' : '}';
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == close) {
      ++pos_;
      return true;
    }
    std::string key;
    Value item;
    while (true) {
      // In an object each item is preceded by its key and colon, which member_key checks; in an
      // array the loop goes straight to the item.
      if (open == '{' && !member_key(key)) return false;
      if (!skip(item, depth + 1)) return false;
      skip_space();
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      if (c == close) return true;
      if (c != ',') return false;
    }
  }

  // Only the four JSON whitespace bytes are skipped.
  void skip_space() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    // substr clamps at the end of the text, so a cut-off "tru" compares unequal and fails.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Every container entered adds one to depth, so at most kMaxDepth containers can nest. Any other
  // first byte goes to number, which fails unless it is a minus sign or a digit.
  bool value(Value& out, std::size_t depth) {
    skip_space();
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{':
        return depth < kMaxDepth && object(out, depth + 1);
      case '[':
        return depth < kMaxDepth && array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case 't':
        out = Value(true);
        return literal("true");
      case 'f':
        out = Value(false);
        return literal("false");
      case 'n':
        out = Value(nullptr);
        return literal("null");
      default:
        return number(out);
    }
  }

  bool array(Value& out, std::size_t depth) {
    ++pos_;
    out = Value::array();
    // The reference stays valid because out is not reassigned while the items are added.
    auto& items = out.get_ref<Value::array_t&>();
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      // Each item is made in place at the back and filled there, which avoids moving it into the
      // array.
      items.emplace_back();
      if (!value(items.back(), depth)) return false;
      skip_space();
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  bool object(Value& out, std::size_t depth) {
    ++pos_;
    out = Value::object();
    // The ordered map is used as its underlying vector of pairs, so the duplicate search below
    // decides every insertion and a repeated key can be overwritten in place.
    auto& entries = static_cast<Value::object_t::Container&>(out.get_ref<Value::object_t&>());
    std::unordered_map<std::string, std::size_t> index;  // filled past kLinearKeys
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    std::string key;
    while (true) {
      if (!member_key(key)) return false;
      Value item;
      if (!(is_skipped(key, depth) ? skip(item, depth) : value(item, depth))) return false;
      // found equal to entries.size() means the key is new.
      std::size_t found = entries.size();
      // Up to 16 stored entries are scanned. Once there are more, the index is built once from all
      // of them and then kept current by try_emplace. A new key's recorded slot is entries.size(),
      // the slot emplace_back fills next.
      if (entries.size() <= kLinearKeys) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
          if (entries[i].first == key) {
            found = i;
            break;
          }
        }
      } else {
        if (index.empty()) {
          for (std::size_t i = 0; i < entries.size(); ++i) index.try_emplace(entries[i].first, i);
        }
        const auto [it, inserted] = index.try_emplace(key, entries.size());
        if (!inserted) found = it->second;
      }
      if (found < entries.size()) {
        // With {"a":1,"b":2,"a":3} the result is a:3 then b:2.
        entries[found].second = std::move(item);
      } else {
        entries.emplace_back(key, std::move(item));
      }
      skip_space();
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u"; -1 when they are not there.
  long hex4() {
    if (pos_ + 4 > text_.size()) return -1;
    long v = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = hex_digit(text_[pos_ + static_cast<std::size_t>(k)]);
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    pos_ += 4;
    return v;
  }

  // At the opening quote; appends the decoded text to `out`.
  bool string(std::string& out) {
    ++pos_;
    while (true) {
      const std::size_t run = pos_;
      while (pos_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++pos_;
          continue;
        }
        const std::size_t len = utf8_sequence_length(text_, pos_);
        if (len == 0) return false;
        pos_ += len;
      }
      // The pending run is flushed before the quote or backslash that ended it is looked at.
      out.append(text_.data() + run, pos_ - run);
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      if (c == '"') return true;
      // A backslash at the very end of the text fails.
      if (c != '\\' || pos_ >= text_.size()) return false;
      switch (text_[pos_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          const long first = hex4();
          if (first < 0 || is_low_surrogate(static_cast<char32_t>(first))) return false;
          char32_t cp = static_cast<char32_t>(first);
          if (is_high_surrogate(cp)) {
            if (!literal("\\u")) return false;
            const long second = hex4();
            if (second < 0 || !is_low_surrogate(static_cast<char32_t>(second))) return false;
            cp = from_surrogates(cp, static_cast<char32_t>(second));
          }
          append_utf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
  }

  // True when at least one digit was consumed.
  bool digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  // Integers that fit 64 bits stay integers (unsigned unless negative); everything else
  // is a double, and one too large for a double is not a number at all.
  bool number(Value& out) {
    const std::size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return false;
      integral = false;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return false;
      integral = false;
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    if (integral) {
      std::uint64_t magnitude = 0;
      bool fits = true;
      for (char c : token.substr(negative ? 1 : 0)) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        // The test keeps magnitude * 10 + d within 64 bits: 18446744073709551615 fits, while
        // 18446744073709551616 falls through to strtod.
        if (magnitude > (UINT64_MAX - d) / 10) {
          fits = false;
          break;
        }
        magnitude = magnitude * 10 + d;
      }
      if (fits && !negative) {
        out = Value(static_cast<Value::number_unsigned_t>(magnitude));
        return true;
      }
      if (fits && magnitude <= static_cast<std::uint64_t>(INT64_MAX)) {
        out = Value(-static_cast<Value::number_integer_t>(magnitude));
        return true;
      }
      // -9223372036854775808 has a magnitude one past INT64_MAX, so it is stored as INT64_MIN
      // directly rather than negated.
      if (fits && magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1) {
        out = Value(static_cast<Value::number_integer_t>(INT64_MIN));
        return true;
      }
    }
    // strtod follows the C locale's decimal point; the token is rewritten to match it.
    std::string buffer(token);
    const char point = *std::localeconv()->decimal_point;
    // In a locale whose decimal point is a comma, "1.5" becomes "1,5" before strtod reads it.
    if (point != '.') std::replace(buffer.begin(), buffer.end(), '.', point);
    const double d = std::strtod(buffer.c_str(), nullptr);
    // Overflow such as 1e400 gives infinity and fails the parse; underflow such as 1e-400 gives 0
    // and is kept.
    if (!std::isfinite(d)) return false;
    out = Value(d);
    return true;
  }
};

// Number::prototype.toString for a finite double.
void append_number(std::string& out, double d) {
  // Also catches -0, which prints "0" as String(-0) does.
  if (d == 0) {
    out += '0';
    return;
  }
  if (d < 0) {
    out += '-';
    d = -d;
  }
  // The shortest scientific form that reads back as d; at equal length, printf's
  // correct rounding picks the nearest, as JavaScript does. (std::to_chars for
  // doubles is missing from the WebAssembly toolchain's library.)
  char buf[64];
  int length = 0;
  // Seventeen significant digits always read back as the same double, so the loop ends by
  // precision 17 at the latest.
  for (int precision = 0; precision <= 17; ++precision) {
    length = std::snprintf(buf, sizeof buf, "%.*e", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  std::string_view sci(buf, static_cast<std::size_t>(length));
  const std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  // from_chars takes a leading minus sign but not a plus, hence the strip above.
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // k counts significant digits and n is where the decimal point falls, as in Number::toString.
  // 123 prints "1.23e+02", so digits is "123", k is 3, n is 3, and the first branch writes "123".
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;
  // 100 is "1e+02" with k 1 and n 3, which pads "1" to "100". From 1e21 on, n is 22 and the
  // exponent branch gives "1e+21".
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(digits, static_cast<std::size_t>(n), std::string::npos);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'e';
    out += n - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(n - 1));
  }
}

// JavaScript lists integer-like keys first, in numeric order, whatever the insertion order.
bool is_array_index(const std::string& key) {
  // Keys are canonical decimal numbers below 4294967295: "0" and "12" qualify, "01", "-1" and
  // "4294967295" do not. The size cap also keeps n from overflowing.
  if (key.empty() || key.size() > 10) return false;
  if (key.size() > 1 && key[0] == '0') return false;
  std::uint64_t n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n < 4294967295ULL;
}

void write(std::string& out, const Value& v);

// {"b":1,"10":2,"2":3} is written as {"2":3,"10":2,"b":1}: index keys are collected by pointer and
// sorted numerically, then the rest follow in stored order.
void write_object(std::string& out, const Value& v) {
  const auto& object = v.get_ref<const Value::object_t&>();
  std::vector<std::pair<std::uint64_t, const Value::object_t::value_type*>> indexed;
  for (const auto& entry : object) {
    if (is_array_index(entry.first)) indexed.emplace_back(std::stoull(entry.first), &entry);
  }
  std::sort(indexed.begin(), indexed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  out += '{';
  bool first = true;
  const auto write_entry = [&](const Value::object_t::value_type& entry) {
    if (!first) out += ',';
    first = false;
    append_string(out, entry.first);
    out += ':';
    write(out, entry.second);
  };
  for (const auto& [n, entry] : indexed) write_entry(*entry);
  for (const auto& entry : object) {
    if (!is_array_index(entry.first)) write_entry(entry);
  }
  out += '}';
}

// Integers pass through double as JavaScript numbers would, so 18446744073709551615 prints as
// 18446744073709552000. Null and any other type print "null".
void write(std::string& out, const Value& v) {
  switch (v.type()) {
    case Value::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case Value::value_t::number_integer:
      append_number(out, static_cast<double>(v.get<Value::number_integer_t>()));
      break;
    case Value::value_t::number_unsigned:
      append_number(out, static_cast<double>(v.get<Value::number_unsigned_t>()));
      break;
    case Value::value_t::number_float: {
      const double d = v.get<double>();
      if (std::isfinite(d)) {
        append_number(out, d);
      } else {
        out += "null";
      }
      break;
    }
    case Value::value_t::string:
      append_string(out, v.get_ref<const std::string&>());
      break;
    case Value::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        write(out, item);
      }
      out += ']';
      break;
    }
    case Value::value_t::object:
      write_object(out, v);
      break;
    default:
      out += "null";
      break;
  }
}

}  // namespace

// Empty when the text is malformed or nests deeper than kMaxDepth.
std::optional<Value> parse(std::string_view text) {
  return Parser(text).document();
}

std::optional<Value> parse_skipping(std::string_view text,
                                    std::span<const std::string_view> skipped) {
  return Parser(text).document_skipping(skipped);
}

std::string stringify(const Value& value) {
  std::string out;
  write(out, value);
  return out;
}

void append_value(std::string& out, const Value& value) {
  write(out, value);
}

void append_string(std::string& out, std::string_view s) {
  append_json_string(out, s);
}

// Returns the first matching entry. The pointer points into object and is valid only while object
// is unchanged.
const Value* member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  // A plain scan: the library's find wants an allocated key and searches linearly anyway.
  for (const auto& entry : object.get_ref<const Value::object_t&>()) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

const std::string* string_member(const Value& object, std::string_view key) {
  const Value* v = member(object, key);
  return v != nullptr && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

bool is_number(const Value& value) {
  return value.is_number();
}

// Unsigned integers are tested before signed ones. Any value that is not a number gives NaN.
double number_of(const Value& value) {
  if (value.is_number_unsigned()) return static_cast<double>(value.get<Value::number_unsigned_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<Value::number_integer_t>());
  if (value.is_number_float()) return value.get<double>();
  return std::nan("");
}

}  // namespace fennel::json

namespace fennel {

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t copied = 0;  // bytes before this are already in `out`
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (const std::size_t len = json::utf8_sequence_length(text, i); len != 0) {
        i += len;
        continue;
      }
      out.append(text, copied, i - copied);
      out += "\xEF\xBF\xBD";
      copied = ++i;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    out.append(text, copied, i - copied);
    copied = ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        json::append_hex4(out, c);
    }
  }
  out.append(text, copied, std::string_view::npos);
  out += '"';
}

}  // namespace fennel
