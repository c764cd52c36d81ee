// The usage pulse: whether to send it today, and the switch that turns it off.
#include "fennel/pulse.h"

#include "core_args.h"

namespace fennel {

// Each entry gives an operation's name, its parameters as name and page-side type, its result
// type, and a handler that reads the arguments by those names.
std::vector<CoreOperation> pulse_operations() {
  return {
      {"planPulse",
       {{"stored", "string"},
        {"year", "number"},
        {"month", "number"},
        {"date", "number"},
        {"theme", "string"},
        {"mode", "string"},
        {"layout", "string"},
        {"platform", "string"}},
       "PulsePlan",
       [](const CoreArgs& a) {
         // The stored record is parsed and the day is built from year, month and date, each
         // truncated to int. plan_pulse decides from both whether to send, and which record to
         // keep.
         PulsePlan plan = plan_pulse(
             read_pulse_record(a.text("stored")),
             pulse_day(static_cast<int>(a.number("year")), static_cast<int>(a.number("month")),
                       static_cast<int>(a.number("date"))));
         // The payload pairs the page's theme, mode, layout and platform with the build's
         // FENNEL_VERSION.
         PulsePayload payload{a.text("theme"), a.text("mode"), a.text("layout"), a.text("platform"),
                              FENNEL_VERSION};
         // The reply returns the record as written text, so the page can store it and hand it back
         // as "stored" on the next call.
         return JsonWriter()
             .begin_object()
             .member("send", plan.send)
             .member("record", write_pulse_record(plan.record))
             .member("payload", pulse_payload_json(payload))
             .end_object()
             .take();
       }},
      {"switchPulse",
       {{"stored", "string"}, {"on", "boolean"}},
       "string",
       [](const CoreArgs& a) {
         // switchPulse applies the switch to the parsed record and answers with the new record's
         // text as a JSON string.
         PulseRecord record = read_pulse_record(a.text("stored"));
         return json_text(write_pulse_record(switch_pulse(record, a.flag("on"))));
       }},
      {"pulseOn",
       {{"stored", "string"}},
       "boolean",
       [](const CoreArgs& a) { return json_boolean(!read_pulse_record(a.text("stored")).off); }},
  };
}

}  // namespace fennel
