// Revisions: the sets' looks, marking changes, and locking scene numbers.
#include "fennel/revisions.h"

#include "core_args.h"
#include "fennel/page_estimates.h"

namespace fennel {

std::vector<CoreOperation> revision_operations() {
  return {
      {"revisionSet",
       {{"index", "number"}},
       "RevisionSetLook",
       [](const CoreArgs& a) {
         // A negative index is clamped to 0 before the cast to size_t, so -3 asks for set 0
         // instead of wrapping to a huge index. The other two arguments are fixed.
         const RevisionSet set = revision_set(
             static_cast<std::size_t>(std::max(0LL, a.number("index"))), 1, std::string());
         return JsonWriter()
             .begin_object()
             .member("name", set.name)
             .member("color", set.color)
             .end_object()
             .take();
       }},
      {"markChanges",
       {{"before", kElements}, {"after", kElements}, {"set", "number"}},
       "MarkedChanges",
       [](const CoreArgs& a) {
         // The set number stays a long long until it is known to be at least 1, and only then is
         // it narrowed to int.
         const long long set = a.number("set");
         // This stays empty unless mark_changes fills it.
         std::optional<int> at_end;
         // A set below 1 marks nothing: "after" comes back unchanged and deletedAtEnd is null.
         // Otherwise mark_changes compares before with after under that set.
         const ElementList marked = set < 1
                                        ? a.elements("after")
                                        : mark_changes(a.elements("before"), a.elements("after"),
                                                       static_cast<int>(set), at_end);
         JsonWriter out;
         out.begin_object().key("elements").json(element_list_json(marked)).key("deletedAtEnd");
         // deletedAtEnd is an integer when mark_changes reported one and null otherwise, so the
         // object always carries both keys.
         at_end ? out.integer(*at_end) : out.null();
         return out.end_object().take();
       }},
      {"lockSceneNumbers",
       {{"elements", kElements}},
       "Element[]",
       [](const CoreArgs& a) {
         // The reply is the whole element list after locking, not only the elements that changed.
         return element_list_json(lock_scene_numbers(a.elements("elements")));
       }},
      {"unlockSceneNumbers",
       {{"elements", kElements}},
       "Element[]",
       [](const CoreArgs& a) {
         return element_list_json(unlock_scene_numbers(a.elements("elements")));
       }},
      {"keepOmittedScenes",
       {{"before", kElements}, {"after", kElements}},
       "Element[]",
       [](const CoreArgs& a) {
         // Both lists are needed: keep_omitted_scenes works from the earlier list and the edited
         // one.
         return element_list_json(keep_omitted_scenes(a.elements("before"), a.elements("after")));
       }},
      {"estimatedPageBreaks",
       {{"elements", kElements}},
       "EstimatedBreak[]",
       [](const CoreArgs& a) {
         JsonWriter out;
         out.begin_array();
         // Each break becomes {element, page}, in the order estimated_page_breaks returns them.
         for (const EstimatedBreak& brk : estimated_page_breaks(a.elements("elements"))) {
           out.begin_object().member("element", brk.element).member("page", brk.page).end_object();
         }
         return out.end_array().take();
       }},
  };
}

}  // namespace fennel
