// Writes JSON text directly, as JSON.stringify writes it, for the replies and results that
// are built from values the engine already holds: no tree is built first, and the commas
// between members and items are the writer's business, not the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fennel {

class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // The next member's name, inside an object.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& integer(std::int64_t value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // A value that is JSON text already (a shape another writer made).
  JsonWriter& json(std::string_view text);

  // key(name) then the value.
  template <typename Value>
  JsonWriter& member(std::string_view name, const Value& value) {
    key(name);
    return put(value);
  }

  std::string take() { return std::move(out_); }

 private:
  JsonWriter& put(std::string_view text) { return string(text); }
  JsonWriter& put(const std::string& text) { return string(text); }
  JsonWriter& put(const char* text) { return string(text); }
  JsonWriter& put(bool value) { return boolean(value); }
  JsonWriter& put(int value) { return integer(value); }
  JsonWriter& put(long value) { return integer(value); }
  JsonWriter& put(long long value) { return integer(value); }
  JsonWriter& put(unsigned long value) { return integer(static_cast<std::int64_t>(value)); }
  JsonWriter& put(unsigned long long value) { return integer(static_cast<std::int64_t>(value)); }
  JsonWriter& put(unsigned value) { return integer(value); }

  // A comma when a value came before this one at the same depth.
  void separate();

  std::string out_;
  // Per open object or array: whether it holds a value yet.
  std::vector<bool> filled_;
  bool after_key_ = false;
};

// ["a","b"]: a list of strings.
std::string string_list_json(const std::vector<std::string>& list);

}  // namespace fennel
