// Fountain: the file, and the body and its language sidecar as the library stores them.
#include "fennel/fountain.h"

#include "core_args.h"
#include "replies.h"

namespace fennel {

// Fountain crosses two ways: a whole file with its title and title page, and a bare body whose
// language sidecar travels beside it as separate JSON.
std::vector<CoreOperation> fountain_operations() {
  return {
      {"writeFountainFile", printed_text_parameters(), "string",
       [](const CoreArgs& a) {
         // The same parameters and argument reading as writePlainText.
         const PrintedTextArgs printed = printed_text_args(a);
         return json_text(write_fountain_file(printed.elements, a.text("title"),
                                              a.title_page("titlePage"), printed.scene_numbers));
       }},
      {"readFountainFile",
       {{"text", "string"}},
       "ReadScript",
       [](const CoreArgs& a) {
         FountainFile file = read_fountain_file(a.text("text"));
         return read_script_json(file.title, file.title_page, file.elements);
       }},
      {"writeFountainBody",
       {{"elements", kElements}},
       "FountainBody",
       [](const CoreArgs& a) {
         // The reply is {"fountain": text, "sidecar": ...}, the sidecar inserted as JSON already
         // made, not as a quoted string.
         FountainBody body = write_fountain_body(a.elements("elements"));
         return JsonWriter()
             .begin_object()
             .member("fountain", body.text)
             .key("sidecar")
             .json(sidecar_json(body.sidecar))
             .end_object()
             .take();
       }},
      {"readFountainBody",
       {{"fountain", "string"}, {"sidecar", "Sidecar | null"}},
       "Element[]",
       [](const CoreArgs& a) {
         // The sidecar is read first and handed to read_fountain_body by address, so the body's
         // reading has its language data.
         Sidecar sidecar = read_sidecar_json(a.json("sidecar"));
         return element_list_json(read_fountain_body(a.text("fountain"), &sidecar));
       }},
  };
}

}  // namespace fennel
