// The project file, the library's records and index, and opening any text as a script.
#include "core_args.h"
#include "fennel/open_text.h"
#include "fennel/project.h"
#include "fennel/record.h"
#include "replies.h"

namespace fennel {

namespace {

// Maps the kind open_text found to the page's key; Fountain, and any value outside the three named
// cases, falls through to "fountain".
std::string_view kind_name(TextKind kind) {
  switch (kind) {
    case TextKind::Project:
      return "project";
    case TextKind::FinalDraft:
      return "fdx";
    case TextKind::Fountain:
      break;
  }
  return "fountain";
}

// {"ok":false,"message":...}: a text that opens as no script, and why.
std::string rejected_json(const OpenedText& opened) {
  // Shared by openText and importText, so both answer the same rejected shape, checked by its ok
  // field inside the module's own reply.
  return JsonWriter()
      .begin_object()
      .member("ok", false)
      .member("message", opened.message)
      .end_object()
      .take();
}

}  // namespace

// Storage operations: the project file, library records with their index entries, and the readers
// named legacy.
std::vector<CoreOperation> library_operations() {
  return {
      {"readProjectFile",
       {{"text", "string"}},
       "ProjectFile | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<ProjectFile> file = read_project_file(a.text("text"));
         // Text that reads as no project file answers the JSON null, not an error reply.
         if (!file) return "null";
         JsonWriter out;
         // id, created and modified are written only when the file held them, so the page sees
         // absent keys rather than nulls.
         out.begin_object().key("document").json(document_json(file->script, file->history));
         if (file->id) out.member("id", *file->id);
         if (file->created) out.member("created", *file->created);
         if (file->modified) out.member("modified", *file->modified);
         return out.end_object().take();
       }},
      {"writeProjectFile",
       {{"document", "ScriptDocument"},
        {"id", "string"},
        {"versions", "readonly Version[] | null"},
        {"modified", "string"}},
       "string",
       [](const CoreArgs& a) {
         // Versions from the page's store; without them, the history the document brought.
         ScriptDocument document = a.document("document");
         // The versions arrive as raw JSON text, so null is found by comparing the text; any other
         // value replaces the history the document brought.
         if (a.json("versions") != "null") {
           document.history = history_from_versions(read_versions_json(a.json("versions")));
         }
         return json_text(write_project_file(document.script, a.text("id"), document.history,
                                             a.text("modified")));
       }},
      {"versionsFromHistory",
       {{"history", "readonly HistoryEntry[]"}},
       "Version[]",
       [](const CoreArgs& a) {
         // The history travels inside a document so that one reader handles its shape.
         const std::string wrapped = JsonWriter()
                                         .begin_object()
                                         .member("title", "")
                                         .key("elements")
                                         .json("[]")
                                         .key("history")
                                         .json(a.json("history"))
                                         .end_object()
                                         .take();
         // Only the history is kept from the wrapped document, then turned into versions.
         return versions_json(versions_from_history(read_script_document_json(wrapped).history));
       }},
      {"isProjectFile",
       {{"name", "string"}, {"text", "string"}},
       "boolean",
       [](const CoreArgs& a) {
         // Both the file name and its text go to is_project_file; the answer is the JSON true or
         // false.
         return json_boolean(is_project_file(a.text("name"), a.text("text")));
       }},
      {"openText",
       {{"name", "string"}, {"text", "string"}},
       "OpenedText",
       [](const CoreArgs& a) {
         OpenedText opened = open_text(a.text("name"), a.text("text"));
         // A rejected text answers {"ok":false,"message":...} as the value of the module's ok
         // reply, so the page checks ok at two levels.
         if (opened.rejected) return rejected_json(opened);
         // kind tells the page which format the text was read as.
         return JsonWriter()
             .begin_object()
             .member("ok", true)
             .member("kind", kind_name(opened.kind))
             .key("document")
             .json(document_json(opened.script, opened.history))
             .end_object()
             .take();
       }},
      // An imported text read and recorded as a new script in one crossing: the document comes
      // back as the record holds it (with the ids the record gave its elements) and with the
      // file's history, beside the record and its index entry.
      {"importText",
       {{"name", "string"}, {"text", "string"}, {"id", "string"}, {"time", "string"}},
       "ImportedText",
       [](const CoreArgs& a) {
         OpenedText opened = open_text(a.text("name"), a.text("text"));
         // Rejection comes before any record is built, so a text that opens as no script builds no
         // record.
         if (opened.rejected) return rejected_json(opened);
         const std::string id = a.text("id");
         const std::string time = a.text("time");
         // The page supplies the id and time; the same pair stamps the index entry below.
         NewRecord built = build_new_record(id, opened.script, time);
         // A record just built always reads back; were it not to, the file's own reading
         // is what the editor opens.
         Script& script = built.record ? built.record->script : opened.script;
         // The entry must be built here, before the script is moved into document_json below; it
         // is made from the same script the document returns, so both carry the same element ids.
         std::string entry = index_entry_json(index_entry(id, script, time));
         return JsonWriter()
             .begin_object()
             .member("ok", true)
             .key("document")
             .json(document_json(std::move(script), std::move(opened.history)))
             .member("record", built.text)
             .key("entry")
             .json(entry)
             .end_object()
             .take();
       }},
      {"readRecord",
       {{"stored", "string"}},
       "ScriptDocument | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<StoredRecord> record = read_record(a.text("stored"));
         // A stored text that reads as no record answers null; only the script goes back, with no
         // history.
         return record ? document_json(record->script) : "null";
       }},
      // A library save in one crossing: the record and its index entry, the document read once.
      {"saveRecord",
       {{"id", "string"},
        {"document", "ScriptDocument"},
        {"time", "string"},
        {"stored", "string | null"}},
       "{ record: string; entry: IndexEntry }",
       [](const CoreArgs& a) {
         // stored may be null; it is read as an optional and handed to build_record as it is.
         const std::optional<std::string> stored = a.optional_text("stored");
         const std::string id = a.text("id");
         const std::string time = a.text("time");
         // The document is read once; its script feeds both the record and the index entry, which
         // share the id and time.
         const ScriptDocument document = a.document("document");
         return JsonWriter()
             .begin_object()
             .member("record", build_record(id, document.script, time, stored))
             .key("entry")
             .json(index_entry_json(index_entry(id, document.script, time)))
             .end_object()
             .take();
       }},
      {"indexEntry",
       {{"id", "string"}, {"document", "ScriptDocument"}, {"time", "string"}},
       "IndexEntry",
       [](const CoreArgs& a) {
         // The same entry saveRecord answers, without building a record.
         return index_entry_json(
             index_entry(a.text("id"), a.document("document").script, a.text("time")));
       }},
      {"readLegacyRecord",
       {{"stored", "string"}},
       "ScriptDocument | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<Script> script = read_legacy_record(a.text("stored"));
         // An unreadable stored value answers null.
         return script ? document_json(*script) : "null";
       }},
      {"readLegacySingle",
       {{"stored", "string"}},
       "LegacySingle | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<LegacyScript> legacy = read_legacy_single(a.text("stored"));
         if (!legacy) return "null";
         JsonWriter out;
         out.begin_object()
             .member("title", legacy->title)
             .key("elements")
             .json(element_list_json(legacy->elements));
         // savedAt is written only when the stored value carried it; title and elements are always
         // written.
         if (legacy->saved_at) out.member("savedAt", *legacy->saved_at);
         return out.end_object().take();
       }},
      {"fileNameStem",
       {{"title", "string"}},
       "string",
       [](const CoreArgs& a) { return json_text(file_name_stem(a.text("title"))); }},
      {"newScriptId", {}, "string", [](const CoreArgs&) { return json_text(new_script_id()); }},
  };
}

}  // namespace fennel
