// Typing: transliteration as a word ends, the script a text is written in, and the marks
// the editor shows.
#include "core_args.h"
#include "fennel/marks.h"
#include "fennel/text.h"
#include "fennel/translit.h"

namespace fennel {

std::vector<CoreOperation> typing_operations() {
  return {
      {"translitBefore",
       {{"text", "string"},
        {"mode", "InputMode"},
        {"typed", "string | undefined"},
        {"digits", "boolean | undefined"}},
       "WordConversion | null",
       [](const CoreArgs& a) -> std::string {
         // An unknown mode id falls back to InputMode::Off, not to an error.
         const InputMode mode = input_mode_from_id(a.text("mode")).value_or(InputMode::Off);
         // With `typed`, only a single word-ending character converts.
         if (std::optional<std::string> typed = a.optional_text("typed")) {
           std::size_t pos = 0;
           // An empty typed string skips decoding, so c is 0 and pos stays 0.
           const char32_t c = typed->empty() ? 0 : next_code_point(*typed, pos);
           // typed must be exactly one code point that ends a word in this mode. For "ab", pos
           // stops at 1, not 2, so the reply is null. For an empty string, pos equals size 0, so
           // ends_word(0, mode) decides.
           if (pos != typed->size() || !ends_word(c, mode)) return "null";
         }
         std::optional<WordConversion> done =
             convert_before(a.text("text"), mode, a.flag("digits"));
         // When there is nothing to convert, the reply is the literal null, not an object.
         if (!done) return "null";
         return JsonWriter()
             .begin_object()
             .member("length", done->length)
             .member("text", done->text)
             .member("setsLanguage", done->sets_language)
             .end_object()
             .take();
       }},
      {"scriptLanguage",
       {{"text", "string"}},
       "string | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<std::string_view> lang = script_language(a.text("text"));
         // The language found is sent as a JSON string, or as a bare null when script_language
         // finds none.
         return lang ? json_text(*lang) : std::string("null");
       }},
      {"presentationMarks",
       {{"elements", kElements}},
       "(ElementMarks | null)[]",
       [](const CoreArgs& a) {
         JsonWriter out;
         out.begin_array();
         for (const std::optional<ElementMarks>& marks : element_marks(a.elements("elements"))) {
           // An absent entry becomes null, so the array keeps the positions of element_marks'
           // result.
           if (!marks) {
             out.null();
             continue;
           }
           out.begin_object().member("role", mark_role_key(marks->role)).key("spans").begin_array();
           for (const MarkSpan& span : marks->spans) {
             // Each span is written as the triple [from, to, code], with from and to widened to
             // int64.
             out.begin_array().integer(static_cast<std::int64_t>(span.from));
             out.integer(static_cast<std::int64_t>(span.to)).integer(span.code).end_array();
           }
           out.end_array().end_object();
         }
         return out.end_array().take();
       }},
  };
}

}  // namespace fennel
