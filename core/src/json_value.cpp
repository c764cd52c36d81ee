#include "json_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fennel::json {
namespace {

// Stored shapes nest four levels at most; the limit only keeps hostile input from
// exhausting the stack of the recursive writer.
constexpr std::size_t kMaxDepth = 256;

// Builds an ordered value the way JSON.parse does, in linear time: a repeated key
// keeps the position of its first occurrence and takes the last value.
class Builder {
 public:
  Value root;

  bool null() { return put(Value(nullptr)) != nullptr; }
  bool boolean(bool b) { return put(Value(b)) != nullptr; }
  bool number_integer(Value::number_integer_t n) { return put(Value(n)) != nullptr; }
  bool number_unsigned(Value::number_unsigned_t n) { return put(Value(n)) != nullptr; }
  bool number_float(Value::number_float_t n, const std::string&) {
    return put(Value(n)) != nullptr;
  }
  bool string(std::string& s) { return put(Value(std::move(s))) != nullptr; }
  bool binary(Value::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Value::object()); }
  bool key(std::string& k) {
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  struct Frame {
    Value* value;
    std::string key;
    std::unordered_map<std::string, std::size_t> positions;
  };
  std::vector<Frame> stack_;

  bool open(Value container) {
    if (stack_.size() >= kMaxDepth) return false;
    Value* placed = put(std::move(container));
    stack_.push_back(Frame{placed, {}, {}});
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  Value* put(Value v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Frame& frame = stack_.back();
    if (frame.value->is_array()) {
      auto& array = frame.value->get_ref<Value::array_t&>();
      array.push_back(std::move(v));
      return &array.back();
    }
    auto& object = frame.value->get_ref<Value::object_t&>();
    auto& entries = static_cast<Value::object_t::Container&>(object);
    auto [it, inserted] = frame.positions.try_emplace(frame.key, entries.size());
    if (!inserted) {
      entries[it->second].second = std::move(v);
      return &entries[it->second].second;
    }
    entries.emplace_back(frame.key, std::move(v));
    return &entries.back().second;
  }
};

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
  unsigned char lo = 0x80, hi = 0xBF;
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
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return len;
}

// Number::prototype.toString for a finite double.
void append_number(std::string& out, double d) {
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
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;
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

std::optional<Value> parse(std::string_view text) {
  Builder builder;
  const bool ok = Value::sax_parse(text.data(), text.data() + text.size(), &builder,
                                   nlohmann::detail::input_format_t::json, true);
  if (!ok) return std::nullopt;
  return std::move(builder.root);
}

std::string stringify(const Value& value) {
  std::string out;
  write(out, value);
  return out;
}

void append_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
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
          if (c < 0x20) {
            append_hex4(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const std::size_t len = utf8_sequence_length(s, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, len);
      i += len;
    }
  }
  out += '"';
}

const Value* member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

const std::string* string_member(const Value& object, std::string_view key) {
  const Value* v = member(object, key);
  return v != nullptr && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

bool is_number(const Value& value) {
  return value.is_number();
}

double number_of(const Value& value) {
  if (value.is_number_unsigned()) return static_cast<double>(value.get<Value::number_unsigned_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<Value::number_integer_t>());
  if (value.is_number_float()) return value.get<double>();
  return std::nan("");
}

}  // namespace fennel::json
