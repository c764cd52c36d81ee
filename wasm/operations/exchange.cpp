// Final Draft and plain text: the files another program reads or writes.
#include "core_args.h"
#include "fennel/fdx.h"
#include "fennel/plaintext.h"
#include "replies.h"

namespace fennel {

// Both readers answer the ReadScript shape through read_script_json, so the page opens a Final
// Draft file and a Fountain file alike.
std::vector<CoreOperation> exchange_operations() {
  return {
      {"readFdx",
       {{"text", "string"}},
       "ReadScript",
       [](const CoreArgs& a) {
         FdxFile file = read_fdx_text(a.text("text"));
         return read_script_json(file.title, file.title_page, file.elements);
       }},
      {"writeFdx",
       {{"elements", kElements}, {"title", "string"}, {"titlePage", kTitlePage}},
       "string",
       [](const CoreArgs& a) {
         // The title page is read as an optional, so write_fdx may get none.
         return json_text(
             write_fdx(a.elements("elements"), a.text("title"), a.title_page("titlePage")));
       }},
      {"writeFdxDocument",
       {{"document", "ScriptDocument"}},
       "string",
       [](const CoreArgs& a) { return json_text(write_fdx(a.document("document").script)); }},
      {"writePlainText", printed_text_parameters(), "string",
       [](const CoreArgs& a) {
         // printed_text_args reads the parameters that printed_text_parameters() declares, giving
         // the elements to print and whether scene numbers show; writeFountainFile reads the same
         // pair, so both exports print the same elements.
         const PrintedTextArgs printed = printed_text_args(a);
         return json_text(write_plain_text(printed.elements, a.text("title"),
                                           a.title_page("titlePage"), printed.scene_numbers));
       }},
  };
}

}  // namespace fennel
