/*
 * Keeps a small stored record of whether the daily pulse is switched off and the day it last went
 * out, decides whether to send today, and writes or checks the pulse payload. plan_pulse returns
 * the record to store before sending. The payload's five string fields are written and read
 * through one shared table.
 */
#include "fennel/pulse.h"

#include <array>
#include <cstdio>
#include <utility>

#include "json_value.h"

namespace fennel {

// Unreadable text, or a value that is not an object, gives the default record; off is set only by
// a boolean true.
PulseRecord read_pulse_record(std::string_view stored) {
  PulseRecord record;
  std::optional<json::Value> value = json::parse(stored);
  if (!value || !value->is_object()) return record;
  const json::Value* off = json::member(*value, "off");
  record.off = off != nullptr && off->is_boolean() && off->get<bool>();
  if (const std::string* day = json::string_member(*value, "day")) record.day = *day;
  return record;
}

// Only keys that are set are written, so the default record becomes {}.
std::string write_pulse_record(const PulseRecord& record) {
  json::Value value = json::Value::object();
  if (record.off) value["off"] = true;
  if (record.day) value["day"] = *record.day;
  return json::stringify(value);
}

// Switching off forgets the day; switching on keeps it, so a pulse already sent that day is not
// sent again.
PulseRecord switch_pulse(const PulseRecord& record, bool on) {
  if (!on) return PulseRecord{true, std::nullopt};
  return PulseRecord{false, record.day};
}

std::string pulse_day(int year, int month, int day) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", year, month, day);
  return text.data();
}

PulsePlan plan_pulse(const PulseRecord& record, std::string_view day) {
  if (record.off || record.day == day) return PulsePlan{false, record};
  // The day is stored before the request goes out, so a second attempt today stops here.
  return PulsePlan{true, PulseRecord{false, std::string(day)}};
}

namespace {

// Each key is paired with its member, so the writer and the reader use the same keys in the same
// order.
constexpr std::array<std::pair<const char*, std::string PulsePayload::*>, 5> kFields{{
    {"theme", &PulsePayload::theme},
    {"mode", &PulsePayload::mode},
    {"layout", &PulsePayload::layout},
    {"platform", &PulsePayload::platform},
    {"version", &PulsePayload::version},
}};

constexpr std::size_t kMaxFieldLength = 32;

// At most 32 characters of lowercase ASCII letters, digits, '.' and '-': "1.2.0" passes, "Dark"
// fails, and an empty string passes.
bool is_field_value(const std::string& value) {
  if (value.size() > kMaxFieldLength) return false;
  for (char c : value) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

std::string pulse_payload_json(const PulsePayload& payload) {
  json::Value value = json::Value::object();
  for (const auto& [key, field] : kFields) value[key] = payload.*field;
  return json::stringify(value);
}

// One missing, non-string or badly formed field rejects the whole payload; keys outside the table
// are never read.
std::optional<PulsePayload> read_pulse_payload(std::string_view body) {
  std::optional<json::Value> value = json::parse(body);
  if (!value || !value->is_object()) return std::nullopt;
  PulsePayload payload;
  for (const auto& [key, field] : kFields) {
    const std::string* text = json::string_member(*value, key);
    if (text == nullptr || !is_field_value(*text)) return std::nullopt;
    payload.*field = *text;
  }
  return payload;
}

}  // namespace fennel
