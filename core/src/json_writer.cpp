/*
 * Builds JSON text through chained calls that must nest like the output. filled_ holds one flag
 * per open container saying whether it already has an item, and separate uses it to put a comma
 * before every item but the first. key sets after_key_ so that the value after it is written
 * straight after the colon, with no comma. string_list_json shows the pattern: begin, add items,
 * end, then take the text.
 */
#include "fennel/json_writer.h"

#include <array>
#include <charconv>

#include "fennel/json_shapes.h"

namespace fennel {

// The comma is added only inside a container; at top level, with filled_ empty, nothing is
// written.
void JsonWriter::separate() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (filled_.empty()) return;
  if (filled_.back()) out_ += ',';
  filled_.back() = true;
}

JsonWriter& JsonWriter::begin_object() {
  separate();
  out_ += '{';
  filled_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  out_ += '}';
  filled_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  separate();
  out_ += '[';
  filled_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_ += ']';
  filled_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  separate();
  append_json_string(out_, text);
  return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
  separate();
  std::array<char, 24> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out_.append(buffer.data(), end);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

// The text is inserted as given, so it must already be a single JSON value.
JsonWriter& JsonWriter::json(std::string_view text) {
  separate();
  out_ += text;
  return *this;
}

std::string string_list_json(const std::vector<std::string>& list) {
  JsonWriter out;
  out.begin_array();
  for (const std::string& item : list) out.string(item);
  out.end_array();
  return out.take();
}

}  // namespace fennel
