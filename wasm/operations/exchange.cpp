// Final Draft and plain text: the files another program reads or writes.
#include "core_args.h"
#include "fennel/fdx.h"
#include "fennel/plaintext.h"
#include "fennel/revisions.h"
#include "replies.h"

namespace fennel {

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
         return json_text(
             write_fdx(a.elements("elements"), a.text("title"), a.title_page("titlePage")));
       }},
      {"writeFdxDocument",
       {{"document", "ScriptDocument"}},
       "string",
       [](const CoreArgs& a) { return json_text(write_fdx(a.document("document").script)); }},
      {"writePlainText",
       {{"elements", kElements},
        {"title", "string"},
        {"titlePage", kTitlePage},
        {"sceneNumbers", "boolean"},
        {"sceneNumbersLocked", "boolean | undefined"}},
       "string",
       [](const CoreArgs& a) {
         const bool locked = a.flag("sceneNumbersLocked");
         ElementList elements = a.elements("elements");
         if (locked) elements = number_new_scenes(std::move(elements));
         return json_text(write_plain_text(elements, a.text("title"), a.title_page("titlePage"),
                                           a.flag("sceneNumbers") || locked));
       }},
  };
}

}  // namespace fennel
