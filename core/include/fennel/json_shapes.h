// The JSON shapes shared by the library, the project file, versions and the page:
// stored elements, title pages, sidecars and the script document. Every function
// takes or returns JSON text; compact output equals JavaScript's JSON.stringify.
// Readers are total: any text in, a (possibly empty) result out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/fountain.h"
#include "fennel/model.h"

namespace fennel {

// One version of the history a project file carries: elements without ids.
struct HistoryEntry {
  std::string at;
  std::string title;
  ElementList script;
};

// A frozen copy of a script, stored as Fountain body text with its language map.
struct Version {
  std::string at;
  std::string title;
  std::string fountain;
  Sidecar sidecar;
};

// A script document as the page holds it, with the history a project file brought.
struct ScriptDocument {
  Script script;
  std::vector<HistoryEntry> history;
};

// Stored elements: {"id","type","text"} then "lang" when set and "dual" when true.
// One value in, the element or nothing (not an object, or `text` not a string).
std::optional<Element> read_stored_element(std::string_view json);
// An array of stored elements; bad items are dropped and ids made unique.
// Anything but an array reads as an empty list.
ElementList read_stored_elements(std::string_view json);
std::string stored_element_json(const Element& element);
std::string stored_elements_json(const ElementList& elements);
// The id-less form used by history entries: type, text, lang when set, dual when true.
std::string history_element_json(const Element& element);

// Title page: the fields present, in canonical order, under their JSON keys.
std::string title_page_json(const TitlePage& page);
// The cleaned title page, or nothing when the value is not an object or is empty.
std::optional<TitlePage> read_title_page_json(std::string_view json);

// Sidecar: {"version":1,"lang":{"<position>":"<code>",...}}, then "words":[...] when the
// script's own spelling words travel with it.
std::string sidecar_json(const Sidecar& sidecar);
// Positions that are not decimal numbers and codes that are not non-empty strings are skipped.
Sidecar read_sidecar_json(std::string_view json);

// Versions: [{"at","title","fountain","sidecar"},...]; malformed items are skipped.
std::string versions_json(const std::vector<Version>& versions);
std::vector<Version> read_versions_json(std::string_view json);

// The page's script document:
//   {"title","titlePage"?,"elements","pad"?,"extra"?,"history"?}
// Elements are written as the page's element records — type, text, lang (string or
// null), then dual when true and id when present. `extra` is an object of the
// further top-level keys in the order read; `history` holds HistoryEntry objects.
std::string script_document_json(const ScriptDocument& document);
std::string script_document_json(const Script& script);
// Reads the same shape back. Elements go through the stored-element rules but keep
// their ids as given (absent stays absent); a missing or empty title stays as it is.
ScriptDocument read_script_document_json(std::string_view json);

// A script's revision sets ({"sets":[...],"current"?,"deletedAtEnd"?}) and locked pages
// ([{"number","at","id"?,"line"?}]), as the document carries them; nothing when absent or
// empty.
std::optional<Revisions> read_revisions_json(std::string_view json);
std::optional<std::vector<LockedPage>> read_locked_pages_json(std::string_view json);
std::string locked_pages_json(const std::vector<LockedPage>& pages);

// Element lists in the page's element record form.
std::string element_list_json(const ElementList& elements);
ElementList read_element_list_json(std::string_view json);

// Reads element lists as read_element_list_json does, one after another: the items whose
// text is the same as an item of the last list read, from its start or from its end, are
// taken from that list instead of being read again. The page sends a whole script on every
// call, and between two calls only the elements edited meanwhile differ. Holds the last
// list and its text.
class ElementListReader {
 public:
  ElementList read(std::string_view json);

 private:
  struct Span {
    std::size_t begin = 0;
    std::size_t size = 0;
  };
  void forget();

  std::string text_;
  std::vector<Span> spans_;                    // of each item in `text_`
  std::vector<std::optional<Element>> items_;  // nothing for an item that is no element
};

// JavaScript's JSON.stringify of the given JSON text (parsed first): numbers,
// escaping and the order of integer-like keys as JavaScript writes them.
// Invalid JSON gives nothing.
std::optional<std::string> normalize_json(std::string_view json);

// Appends `text` as a JSON string the way JSON.stringify writes one: the quotation mark,
// the backslash and control characters escaped, everything else as itself. For writers
// that lay out JSON text directly instead of building a tree first. Bytes that are not
// well-formed UTF-8 become U+FFFD, one for each.
void append_json_string(std::string& out, std::string_view text);

}  // namespace fennel
