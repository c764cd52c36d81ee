// The script's analysis and the words it shows.
#include "fennel/analysis.h"

#include "core_args.h"
#include "fennel/revisions.h"

namespace fennel {

// Each entry gives the page an operation's name, its named parameters with their TypeScript types,
// its result type and a runner that answers JSON text.
std::vector<CoreOperation> analysis_operations() {
  return {
      {"analyze",
       {{"elements", kElements}, {"revisions", "Revisions | undefined"}},
       "Analysis",
       [](const CoreArgs& a) {
         Script script;
         script.elements = a.elements("elements");
         // The revisions go into the script only so that with_revision_counts can add their
         // counts; analyze itself sees just the elements.
         script.revisions = read_revisions_json(a.json("revisions"));
         return with_revision_counts(analysis_json(analyze(script.elements)), script);
       }},
      {"cueBaseName",
       {{"cue", "string"}},
       "string",
       [](const CoreArgs& a) { return json_text(cue_base_name(a.text("cue"))); }},
      {"eighthsText",
       {{"eighths", "number"}},
       "string",
       [](const CoreArgs& a) {
         // A negative count is clamped to 0 before narrowing to int, so -3 is written as
         // eighths_text(0).
         return json_text(eighths_text(static_cast<int>(std::max(0LL, a.number("eighths")))));
       }},
  };
}

}  // namespace fennel
