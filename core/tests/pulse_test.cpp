/*
 * Tests the stored pulse record, which holds an off switch and the last day a pulse was sent, and
 * the payload sent with it. Reading keeps only well-formed fields and writing emits only set ones;
 * switch_pulse and plan_pulse decide on that record whether to send at most once a day. Payload
 * reading refuses anything but five short plain strings.
 */
#include "fennel/pulse.h"

#include <gtest/gtest.h>

#include <string>

namespace fennel {
namespace {

TEST(Pulse, ReadingTakesOnlyWellFormedFields) {
  struct Case {
    const char* stored;
    bool off;
    const char* day;  // nullptr: none
  };
  // Non-objects read as defaults; off counts only when it is the JSON value true, and day only
  // when it is a string, while other keys are ignored.
  const Case cases[] = {
      {"", false, nullptr},
      {"not json", false, nullptr},
      {"[]", false, nullptr},
      {"\"2026-01-01\"", false, nullptr},
      {R"({"off":true})", true, nullptr},
      {R"({"off":"true","day":7})", false, nullptr},
      {R"({"off":1,"day":"2026-03-04"})", false, "2026-03-04"},
      {R"({"off":false,"day":"2026-03-04","other":1})", false, "2026-03-04"},
  };
  for (const Case& c : cases) {
    PulseRecord record = read_pulse_record(c.stored);
    EXPECT_EQ(record.off, c.off) << c.stored;
    EXPECT_EQ(record.day, c.day ? std::optional<std::string>(c.day) : std::nullopt) << c.stored;
  }
}

TEST(Pulse, WritesOnlyWhatIsSet) {
  EXPECT_EQ(write_pulse_record({}), "{}");
  EXPECT_EQ(write_pulse_record({true, std::nullopt}), R"({"off":true})");
  // An off flag of false is not written.
  EXPECT_EQ(write_pulse_record({false, "2026-12-15"}), R"({"day":"2026-12-15"})");
}

TEST(Pulse, SwitchingOffDropsTheDaySoTheNextStartSendsAgain) {
  PulseRecord sent{false, "2026-12-15"};
  // Switching off drops the stored day, and an off record never plans a send.
  PulseRecord off = switch_pulse(sent, false);
  EXPECT_EQ(write_pulse_record(off), R"({"off":true})");
  EXPECT_FALSE(plan_pulse(off, "2026-12-15").send);

  // Switching on again clears both fields, so the same day sends at once.
  PulseRecord on = switch_pulse(off, true);
  EXPECT_EQ(write_pulse_record(on), "{}");
  EXPECT_TRUE(plan_pulse(on, "2026-12-15").send);
  // Turning on a pulse that was never off keeps the day it was sent.
  EXPECT_EQ(write_pulse_record(switch_pulse(sent, true)), R"({"day":"2026-12-15"})");
}

TEST(Pulse, SendsOncePerDay) {
  // A new day plans a send and returns the record with that day, so a second plan on the same day
  // does not send.
  PulsePlan first = plan_pulse(read_pulse_record(R"({"day":"2026-12-14"})"), "2026-12-15");
  ASSERT_TRUE(first.send);
  EXPECT_EQ(write_pulse_record(first.record), R"({"day":"2026-12-15"})");
  EXPECT_FALSE(plan_pulse(first.record, "2026-12-15").send);
  EXPECT_TRUE(plan_pulse(first.record, "2026-12-16").send);
}

TEST(Pulse, DayIsZeroPadded) {
  EXPECT_EQ(pulse_day(2026, 3, 4), "2026-03-04");
  EXPECT_EQ(pulse_day(2026, 12, 31), "2026-12-31");
}

TEST(Pulse, PayloadKeepsItsKeyOrderAndReadsBack) {
  PulsePayload payload{"board", "classic", "rail", "web", "0.1.21"};
  std::string body = pulse_payload_json(payload);
  EXPECT_EQ(
      body,
      R"({"theme":"board","mode":"classic","layout":"rail","platform":"web","version":"0.1.21"})");
  std::optional<PulsePayload> read = read_pulse_payload(body);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->theme, "board");
  EXPECT_EQ(read->version, "0.1.21");
}

TEST(Pulse, PayloadReadingRefusesAnythingButFiveShortPlainStrings) {
  const char* good =
      R"({"theme":"night","mode":"zen","layout":"toolbar","platform":"linux","version":"1.0.0-rc.1","extra":{"x":1}})";
  EXPECT_TRUE(read_pulse_payload(good));
  const std::string long_id(33, 'a');
  // Refused in turn: empty, an array, non-JSON, a missing version, capital letters, a space, angle
  // brackets, a number for a string and a value of 33 characters; extra keys and dots or hyphens
  // in the version pass.
  const std::string refused[] = {
      "",
      "[]",
      "nope",
      R"({"theme":"night","mode":"zen","layout":"toolbar","platform":"linux"})",
      R"({"theme":"Night","mode":"zen","layout":"toolbar","platform":"linux","version":"1"})",
      R"({"theme":"night","mode":"zen","layout":"tool bar","platform":"linux","version":"1"})",
      R"({"theme":"night","mode":"zen","layout":"toolbar","platform":"<b>","version":"1"})",
      R"({"theme":"night","mode":3,"layout":"toolbar","platform":"linux","version":"1"})",
      R"({"theme":")" + long_id +
          R"(","mode":"zen","layout":"toolbar","platform":"linux","version":"1"})",
  };
  for (const std::string& body : refused) EXPECT_FALSE(read_pulse_payload(body)) << body;
  const std::string longest(32, 'a');
  EXPECT_TRUE(
      read_pulse_payload(R"({"theme":")" + longest +
                         R"(","mode":"zen","layout":"toolbar","platform":"linux","version":"1"})"));
}

}  // namespace
}  // namespace fennel
