// The model's rules the editor asks for: ids, blank scripts, cues and speeches, the title
// page, what prints and where the page estimates break.
#include "core_args.h"
#include "fennel/page_estimates.h"
#include "fennel/printing.h"
#include "fennel/revisions.h"
#include "fennel/text.h"

namespace fennel {

// Each runner reads its arguments through CoreArgs and answers JSON text: lists through
// element_list_json or a JsonWriter, single values through json_text, json_integer or
// json_boolean.
std::vector<CoreOperation> model_operations() {
  return {
      {"newElementId", {}, "string", [](const CoreArgs&) { return json_text(new_element_id()); }},
      {"makeIdsUnique",
       {{"elements", kElements}},
       "Element[]",
       [](const CoreArgs& a) {
         return element_list_json(make_ids_unique(a.elements("elements")));
       }},
      {"blankElements",
       {},
       "Element[]",
       [](const CoreArgs&) { return element_list_json(blank_elements()); }},
      {"nameKeys",
       {{"texts", "readonly string[]"}},
       "string[]",
       [](const CoreArgs& a) {
         // Each text maps to its trimmed upper-case form, so " Ann " gives "ANN"; a non-string
         // entry gives "" so the answer keeps one key per input, and input that is not an array
         // answers [].
         const CoreArgs::Json texts = a.parse("texts");
         JsonWriter keys;
         keys.begin_array();
         if (texts.is_array()) {
           for (const CoreArgs::Json& text : texts) {
             keys.string(text.is_string() ? to_upper(trim(text.get_ref<const std::string&>()))
                                          : std::string());
           }
         }
         return keys.end_array().take();
       }},
      {"readStoredElement",
       {{"value", "unknown"}},
       "Element | null",
       [](const CoreArgs& a) -> std::string {
         // The value may be any JSON; read_stored_element decides whether it holds an element.
         std::optional<Element> element = read_stored_element(a.json("value"));
         if (!element) return "null";
         std::string list = element_list_json({*element});
         // The element is written as a one-element list and the brackets cut off: "[{...}]" loses
         // its first and last character to give "{...}".
         return list.substr(1, list.size() - 2);
       }},
      {"cleanTitlePage",
       {{"titlePage", "TitlePage"}},
       "TitlePage",
       [](const CoreArgs& a) {
         std::optional<TitlePage> page = a.title_page("titlePage");
         // A title page that does not read answers an empty TitlePage instead of null, matching
         // the non-null result type.
         return page ? title_page_json(*page) : title_page_json(TitlePage{});
       }},
      {"titlePageIsEmpty",
       {{"titlePage", kTitlePage}},
       "boolean",
       [](const CoreArgs& a) {
         // The optional goes to title_page_is_empty as it is.
         return json_boolean(title_page_is_empty(a.title_page("titlePage")));
       }},
      {"padIsEmpty",
       {{"pad", "readonly ElementInput[] | null"}},
       "boolean",
       [](const CoreArgs& a) {
         std::optional<ElementList> pad;
         // A null pad stays nullopt, which pad_is_empty receives apart from an empty list.
         if (a.json("pad") != "null") pad = a.elements("pad");
         return json_boolean(pad_is_empty(pad));
       }},
      {"isSeparated",
       {{"previous", "ElementType | null"}, {"current", "ElementType"}},
       "boolean",
       [](const CoreArgs& a) {
         std::optional<ElementType> current = a.type("current");
         // An unreadable current type answers false; previous stays an optional, so null passes
         // through as no previous element.
         return json_boolean(current && is_separated(a.type("previous"), *current));
       }},
      {"speechBlockCue",
       {{"elements", kElements}, {"index", "number"}},
       "number | null",
       [](const CoreArgs& a) -> std::string {
         ElementList elements = a.elements("elements");
         long long index = a.number("index");
         // The index is checked before the unsigned cast, so -1 or elements.size() answers null
         // and never reaches speech_block_cue.
         if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) return "null";
         std::optional<std::size_t> cue =
             speech_block_cue(elements, static_cast<std::size_t>(index));
         // The cue is answered as its index in the list.
         return cue ? json_integer(static_cast<long long>(*cue)) : std::string("null");
       }},
      {"dualPairing",
       {{"elements", kElements}},
       "(DualSide | null)[]",
       [](const CoreArgs& a) {
         JsonWriter out;
         out.begin_array();
         for (const std::optional<DualSide>& side : dual_pairing(a.elements("elements"))) {
           // One entry per item dual_pairing answers, in its order: the side's key, or null.
           side ? out.string(dual_side_key(*side)) : out.null();
         }
         return out.end_array().take();
       }},
      {"prepareForOutput",
       {{"elements", kElements}, {"sceneNumbers", "boolean"}},
       "Element[]",
       [](const CoreArgs& a) {
         return element_list_json(
             prepare_for_output(a.elements("elements"), a.flag("sceneNumbers")));
       }},
      {"lineEstimate",
       {{"elements", kElements}},
       "number",
       [](const CoreArgs& a) { return json_integer(line_estimate(a.elements("elements"))); }},
      {"pageEstimate",
       {{"elements", kElements}},
       "number",
       [](const CoreArgs& a) { return json_integer(page_estimate(a.elements("elements"))); }},
      {"scriptOutline",
       {{"elements", kElements}, {"sceneNumbersLocked", "boolean | undefined"}},
       "OutlineEntry[]",
       [](const CoreArgs& a) {
         ElementList elements = a.elements("elements");
         // With scene numbers locked, new scenes are numbered first, as layout_call does, so the
         // outline shows the numbers the layout prints.
         if (a.flag("sceneNumbersLocked")) elements = number_new_scenes(std::move(elements));
         JsonWriter out;
         out.begin_array();
         for (const OutlineEntry& entry : script_outline(elements)) {
           out.begin_object().member("element", entry.element);
           // An entry with a positive section is written with section and without n; any other is
           // written with its scene number n.
           if (entry.section > 0) {
             out.member("section", entry.section);
           } else {
             out.member("n", entry.number);
           }
           out.member("text", entry.text).end_object();
         }
         return out.end_array().take();
       }},
  };
}

}  // namespace fennel
