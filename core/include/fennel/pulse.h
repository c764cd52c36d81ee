// The daily usage pulse: the record the page keeps to send at most one a day, and the
// payload that is the whole of what a pulse says. The service reads the same payload.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fennel {

// What the page stores under "fennel.pulse".
struct PulseRecord {
  bool off = false;
  std::optional<std::string> day;  // local date of the last pulse sent, "YYYY-MM-DD"
};

// Any stored text gives a record: absent, corrupt or non-object JSON reads as empty, and only an
// `off` of exactly true and a string `day` are taken over.
PulseRecord read_pulse_record(std::string_view stored);
std::string write_pulse_record(const PulseRecord& record);

// Off forgets the day, so a pulse turned on again later the same day is sent once more.
PulseRecord switch_pulse(const PulseRecord& record, bool on);

// "YYYY-MM-DD" from a local calendar date.
std::string pulse_day(int year, int month, int day);

// Whether a pulse goes out on `day`; when it does, the record to store before sending.
struct PulsePlan {
  bool send = false;
  PulseRecord record;
};
PulsePlan plan_pulse(const PulseRecord& record, std::string_view day);

struct PulsePayload {
  std::string theme;
  std::string mode;
  std::string layout;
  std::string platform;
  std::string version;
};

// The body of the pulse request, keys in this order: theme, mode, layout, platform, version.
std::string pulse_payload_json(const PulsePayload& payload);

// A received body as the service accepts it: a JSON object whose five fields are strings of at most
// 32 characters from a–z, 0–9, "." and "-"; other keys are ignored. Nothing for anything else.
std::optional<PulsePayload> read_pulse_payload(std::string_view body);

}  // namespace fennel
