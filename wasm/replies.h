// Reply shapes more than one facility answers with.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fennel/json_shapes.h"
#include "fennel/json_writer.h"
#include "fennel/model.h"

namespace fennel {

// {"title":...,"titlePage":...,"elements":[...]}: what the file readers find.
inline std::string read_script_json(const std::optional<std::string>& title,
                                    const std::optional<TitlePage>& title_page,
                                    const ElementList& elements) {
  JsonWriter out;
  out.begin_object().key("title");
  // The title key is always written, as null when there is no title, while titlePage is left out
  // entirely when absent.
  title ? out.string(*title) : out.null();
  if (title_page) out.key("titlePage").json(title_page_json(*title_page));
  // Elements are written last, as the element list's own JSON.
  return out.key("elements").json(element_list_json(elements)).end_object().take();
}

inline std::string document_json(Script script, std::vector<HistoryEntry> history = {}) {
  // The script and history are moved into the document. The history defaults to empty when a
  // caller gives none.
  return script_document_json(ScriptDocument{std::move(script), std::move(history)});
}

}  // namespace fennel
