// The core module's operations: each one's declaration (name, parameters, result) beside
// the code that answers it. Values cross in the JSON shapes of json_shapes.h, the same the
// command line writes, so the page and the native build agree byte for byte.

#include "core_operations.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fennel/analysis.h"
#include "fennel/fdx.h"
#include "fennel/fountain.h"
#include "fennel/json_shapes.h"
#include "fennel/marks.h"
#include "fennel/model.h"
#include "fennel/open_text.h"
#include "fennel/page_estimates.h"
#include "fennel/plaintext.h"
#include "fennel/printing.h"
#include "fennel/project.h"
#include "fennel/pulse.h"
#include "fennel/record.h"
#include "fennel/revisions.h"
#include "fennel/spelling.h"
#include "fennel/text.h"
#include "fennel/translit.h"

namespace fennel {
namespace {

using Json = nlohmann::ordered_json;

// Invalid UTF-8 cannot come from the page (its strings are encoded by TextEncoder),
// but a reply must never fail to serialise.
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_string(std::string_view text) {
  return dump(Json(std::string(text)));
}
std::string boolean(bool value) {
  return value ? "true" : "false";
}

}  // namespace

// Arguments arrive as lines: a name, then its value as JSON text, and so on. JSON text
// as the page writes it never holds a raw line feed, and keeping each value's text
// apart lets it go straight to the reader that needs it, parsed once.
// Absent or mistyped arguments read as empty.
class CoreArgs {
 public:
  CoreArgs(std::string_view lines, const std::vector<CoreParameter>& declared)
      : declared_(declared) {
    while (!lines.empty()) {
      std::string_view name = take_line(lines);
      values_.emplace_back(name, take_line(lines));
    }
  }

  std::string text(const char* name) const {
    Json value = parse(name);
    return value.is_string() ? value.get<std::string>() : std::string();
  }
  std::optional<std::string> optional_text(const char* name) const {
    Json value = parse(name);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  }
  bool flag(const char* name) const { return json(name) == "true"; }
  long long number(const char* name) const {
    Json value = parse(name);
    return value.is_number_integer() ? value.get<long long>() : -1;
  }
  // The value's JSON text, "null" when absent.
  std::string_view json(const char* name) const {
    if (std::none_of(declared_.begin(), declared_.end(),
                     [name](const CoreParameter& p) { return p.name == name; })) {
      undeclared_ = name;
    }
    for (const auto& [key, value] : values_) {
      if (key == name && !value.empty()) return value;
    }
    return "null";
  }
  ElementList elements(const char* name) const { return read_element_list_json(json(name)); }
  std::optional<TitlePage> title_page(const char* name) const {
    return read_title_page_json(json(name));
  }
  ScriptDocument document(const char* name) const { return read_script_document_json(json(name)); }

  // The name of a parameter read without being declared: a fault of the table below, which
  // the reply reports rather than let the page's types and the reader drift apart.
  const std::string& undeclared() const { return undeclared_; }

 private:
  static std::string_view take_line(std::string_view& rest) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
  }
  Json parse(const char* name) const { return Json::parse(json(name), nullptr, false); }

  const std::vector<CoreParameter>& declared_;
  std::vector<std::pair<std::string_view, std::string_view>> values_;
  mutable std::string undeclared_;
};

namespace {

std::optional<ElementType> type_arg(const CoreArgs& args, const char* key) {
  return type_from_key(args.text(key));
}

// {"title":...,"titlePage":...,"elements":[...]} — what the file readers find.
std::string read_script_json(const std::optional<std::string>& title,
                             const std::optional<TitlePage>& title_page,
                             const ElementList& elements) {
  std::string out = "{\"title\":";
  out += title ? json_string(*title) : "null";
  if (title_page) out += ",\"titlePage\":" + title_page_json(*title_page);
  out += ",\"elements\":" + element_list_json(elements) + "}";
  return out;
}

std::string document_json(Script script, std::vector<HistoryEntry> history = {}) {
  return script_document_json(ScriptDocument{std::move(script), std::move(history)});
}

std::string optional_document_json(const std::optional<Script>& script) {
  return script ? document_json(*script) : "null";
}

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

std::string string_list_json(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const std::string& item : list) out.push_back(item);
  return dump(out);
}

// The TypeScript types that most operations share.
constexpr std::string_view kElements = "readonly ElementInput[]";
constexpr std::string_view kTitlePage = "TitlePage | null";

}  // namespace

const std::vector<CoreOperation>& core_operations() {
  static const std::vector<CoreOperation> table = {
      // Fountain
      {"writeFountainFile",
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
         return json_string(write_fountain_file(elements, a.text("title"),
                                                a.title_page("titlePage"),
                                                a.flag("sceneNumbers") || locked));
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
         FountainBody body = write_fountain_body(a.elements("elements"));
         return "{\"fountain\":" + json_string(body.text) +
                ",\"sidecar\":" + sidecar_json(body.sidecar) + "}";
       }},
      {"readFountainBody",
       {{"fountain", "string"}, {"sidecar", "Sidecar | null"}},
       "Element[]",
       [](const CoreArgs& a) {
         Sidecar sidecar = read_sidecar_json(a.json("sidecar"));
         return element_list_json(read_fountain_body(a.text("fountain"), &sidecar));
       }},
      // Final Draft and plain text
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
         return json_string(
             write_fdx(a.elements("elements"), a.text("title"), a.title_page("titlePage")));
       }},
      {"writeFdxDocument",
       {{"document", "ScriptDocument"}},
       "string",
       [](const CoreArgs& a) { return json_string(write_fdx(a.document("document").script)); }},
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
         return json_string(write_plain_text(elements, a.text("title"), a.title_page("titlePage"),
                                             a.flag("sceneNumbers") || locked));
       }},
      // Project file, records, library
      {"readProjectFile",
       {{"text", "string"}},
       "ProjectFile | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<ProjectFile> file = read_project_file(a.text("text"));
         if (!file) return "null";
         std::string out = "{\"document\":" + document_json(file->script, file->history);
         if (file->id) out += ",\"id\":" + json_string(*file->id);
         if (file->created) out += ",\"created\":" + json_string(*file->created);
         if (file->modified) out += ",\"modified\":" + json_string(*file->modified);
         return out + "}";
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
         if (a.json("versions") != "null") {
           document.history = history_from_versions(read_versions_json(a.json("versions")));
         }
         return json_string(write_project_file(document.script, a.text("id"), document.history,
                                               a.text("modified")));
       }},
      {"versionsFromHistory",
       {{"history", "readonly HistoryEntry[]"}},
       "Version[]",
       [](const CoreArgs& a) {
         // The history travels inside a document so that one reader handles its shape.
         std::string wrapped =
             "{\"title\":\"\",\"elements\":[],\"history\":" + std::string(a.json("history")) + "}";
         return versions_json(versions_from_history(read_script_document_json(wrapped).history));
       }},
      {"isProjectFile",
       {{"name", "string"}, {"text", "string"}},
       "boolean",
       [](const CoreArgs& a) { return boolean(is_project_file(a.text("name"), a.text("text"))); }},
      {"openText",
       {{"name", "string"}, {"text", "string"}},
       "OpenedText",
       [](const CoreArgs& a) {
         OpenedText opened = open_text(a.text("name"), a.text("text"));
         if (opened.rejected)
           return "{\"ok\":false,\"message\":" + json_string(opened.message) + "}";
         return "{\"ok\":true,\"kind\":" + json_string(kind_name(opened.kind)) +
                ",\"document\":" + document_json(opened.script, opened.history) + "}";
       }},
      // An imported text read and recorded as a new script in one crossing: the document comes
      // back as the record holds it (with the ids the record gave its elements) and with the
      // file's history, beside the record and its index entry.
      {"importText",
       {{"name", "string"}, {"text", "string"}, {"id", "string"}, {"time", "string"}},
       "ImportedText",
       [](const CoreArgs& a) {
         OpenedText opened = open_text(a.text("name"), a.text("text"));
         if (opened.rejected)
           return "{\"ok\":false,\"message\":" + json_string(opened.message) + "}";
         const std::string id = a.text("id");
         const std::string time = a.text("time");
         std::string record = build_record(id, opened.script, time);
         // A record just built always reads back; were it not to, the file's own reading
         // is what the editor opens.
         std::optional<StoredRecord> recorded = read_record(record);
         Script& script = recorded ? recorded->script : opened.script;
         std::string entry = index_entry_json(index_entry(id, script, time));
         return "{\"ok\":true,\"document\":" +
                document_json(std::move(script), std::move(opened.history)) +
                ",\"record\":" + json_string(record) + ",\"entry\":" + entry + "}";
       }},
      {"readRecord",
       {{"stored", "string"}},
       "ScriptDocument | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<StoredRecord> record = read_record(a.text("stored"));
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
         const std::optional<std::string> stored = a.optional_text("stored");
         const std::string id = a.text("id");
         const std::string time = a.text("time");
         const ScriptDocument document = a.document("document");
         return "{\"record\":" + json_string(build_record(id, document.script, time, stored)) +
                ",\"entry\":" + index_entry_json(index_entry(id, document.script, time)) + "}";
       }},
      {"indexEntry",
       {{"id", "string"}, {"document", "ScriptDocument"}, {"time", "string"}},
       "IndexEntry",
       [](const CoreArgs& a) {
         return index_entry_json(
             index_entry(a.text("id"), a.document("document").script, a.text("time")));
       }},
      {"readLegacyRecord",
       {{"stored", "string"}},
       "ScriptDocument | null",
       [](const CoreArgs& a) {
         return optional_document_json(read_legacy_record(a.text("stored")));
       }},
      {"readLegacySingle",
       {{"stored", "string"}},
       "LegacySingle | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<LegacyScript> legacy = read_legacy_single(a.text("stored"));
         if (!legacy) return "null";
         std::string out = "{\"title\":" + json_string(legacy->title) +
                           ",\"elements\":" + element_list_json(legacy->elements);
         if (legacy->saved_at) out += ",\"savedAt\":" + json_string(*legacy->saved_at);
         return out + "}";
       }},
      // Usage pulse
      {"planPulse",
       {{"stored", "string"},
        {"year", "number"},
        {"month", "number"},
        {"date", "number"},
        {"theme", "string"},
        {"mode", "string"},
        {"layout", "string"},
        {"platform", "string"}},
       "PulsePlan",
       [](const CoreArgs& a) {
         PulsePlan plan = plan_pulse(
             read_pulse_record(a.text("stored")),
             pulse_day(static_cast<int>(a.number("year")), static_cast<int>(a.number("month")),
                       static_cast<int>(a.number("date"))));
         PulsePayload payload{a.text("theme"), a.text("mode"), a.text("layout"), a.text("platform"),
                              FENNEL_VERSION};
         return "{\"send\":" + boolean(plan.send) +
                ",\"record\":" + json_string(write_pulse_record(plan.record)) +
                ",\"payload\":" + json_string(pulse_payload_json(payload)) + "}";
       }},
      {"switchPulse",
       {{"stored", "string"}, {"on", "boolean"}},
       "string",
       [](const CoreArgs& a) {
         PulseRecord record = read_pulse_record(a.text("stored"));
         return json_string(write_pulse_record(switch_pulse(record, a.flag("on"))));
       }},
      {"pulseOn",
       {{"stored", "string"}},
       "boolean",
       [](const CoreArgs& a) { return boolean(!read_pulse_record(a.text("stored")).off); }},
      {"fileNameStem",
       {{"title", "string"}},
       "string",
       [](const CoreArgs& a) { return json_string(file_name_stem(a.text("title"))); }},
      {"newScriptId", {}, "string", [](const CoreArgs&) { return json_string(new_script_id()); }},
      // Model rules
      {"newElementId", {}, "string", [](const CoreArgs&) { return json_string(new_element_id()); }},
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
         Json texts = Json::parse(a.json("texts"), nullptr, false);
         Json keys = Json::array();
         if (texts.is_array()) {
           for (const Json& text : texts) {
             keys.push_back(text.is_string() ? to_upper(trim(text.get_ref<const std::string&>()))
                                             : std::string());
           }
         }
         return dump(keys);
       }},
      {"readStoredElement",
       {{"value", "unknown"}},
       "Element | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<Element> element = read_stored_element(a.json("value"));
         if (!element) return "null";
         std::string list = element_list_json({*element});
         return list.substr(1, list.size() - 2);
       }},
      {"cleanTitlePage",
       {{"titlePage", "TitlePage"}},
       "TitlePage",
       [](const CoreArgs& a) {
         std::optional<TitlePage> page = a.title_page("titlePage");
         return page ? title_page_json(*page) : std::string("{}");
       }},
      {"titlePageIsEmpty",
       {{"titlePage", kTitlePage}},
       "boolean",
       [](const CoreArgs& a) { return boolean(title_page_is_empty(a.title_page("titlePage"))); }},
      {"padIsEmpty",
       {{"pad", "readonly ElementInput[] | null"}},
       "boolean",
       [](const CoreArgs& a) {
         std::optional<ElementList> pad;
         if (a.json("pad") != "null") pad = a.elements("pad");
         return boolean(pad_is_empty(pad));
       }},
      {"isSeparated",
       {{"previous", "ElementType | null"}, {"current", "ElementType"}},
       "boolean",
       [](const CoreArgs& a) {
         std::optional<ElementType> current = type_arg(a, "current");
         return boolean(current && is_separated(type_arg(a, "previous"), *current));
       }},
      {"speechBlockCue",
       {{"elements", kElements}, {"index", "number"}},
       "number | null",
       [](const CoreArgs& a) -> std::string {
         ElementList elements = a.elements("elements");
         long long index = a.number("index");
         if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) return "null";
         std::optional<std::size_t> cue =
             speech_block_cue(elements, static_cast<std::size_t>(index));
         return cue ? std::to_string(*cue) : std::string("null");
       }},
      {"dualPairing",
       {{"elements", kElements}},
       "(DualSide | null)[]",
       [](const CoreArgs& a) {
         std::string out = "[";
         for (const std::optional<DualSide>& side : dual_pairing(a.elements("elements"))) {
           if (out.size() > 1) out += ',';
           out += !side ? "null" : *side == DualSide::Left ? "\"left\"" : "\"right\"";
         }
         return out + "]";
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
       [](const CoreArgs& a) { return std::to_string(line_estimate(a.elements("elements"))); }},
      {"pageEstimate",
       {{"elements", kElements}},
       "number",
       [](const CoreArgs& a) { return std::to_string(page_estimate(a.elements("elements"))); }},
      {"scriptOutline",
       {{"elements", kElements}, {"sceneNumbersLocked", "boolean | undefined"}},
       "OutlineEntry[]",
       [](const CoreArgs& a) {
         ElementList elements = a.elements("elements");
         if (a.flag("sceneNumbersLocked")) elements = number_new_scenes(std::move(elements));
         std::string out = "[";
         for (const OutlineEntry& entry : script_outline(elements)) {
           if (out.size() > 1) out += ',';
           out += "{\"element\":" + std::to_string(entry.element);
           if (entry.section > 0) {
             out += ",\"section\":" + std::to_string(entry.section);
           } else {
             out += ",\"n\":" + json_string(entry.number);
           }
           out += ",\"text\":" + json_string(entry.text) + "}";
         }
         return out + "]";
       }},
      // Revisions
      {"revisionSet",
       {{"index", "number"}},
       "RevisionSetLook",
       [](const CoreArgs& a) {
         const RevisionSet set = revision_set(
             static_cast<std::size_t>(std::max(0LL, a.number("index"))), 1, std::string());
         return "{\"name\":" + json_string(set.name) + ",\"color\":" + json_string(set.color) + "}";
       }},
      {"markChanges",
       {{"before", kElements}, {"after", kElements}, {"set", "number"}},
       "MarkedChanges",
       [](const CoreArgs& a) {
         const long long set = a.number("set");
         if (set < 1) {
           return "{\"elements\":" + element_list_json(a.elements("after")) +
                  ",\"deletedAtEnd\":null}";
         }
         std::optional<int> at_end;
         const ElementList marked =
             mark_changes(a.elements("before"), a.elements("after"), static_cast<int>(set), at_end);
         return "{\"elements\":" + element_list_json(marked) +
                ",\"deletedAtEnd\":" + (at_end ? std::to_string(*at_end) : std::string("null")) +
                "}";
       }},
      {"lockSceneNumbers",
       {{"elements", kElements}},
       "Element[]",
       [](const CoreArgs& a) {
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
         return element_list_json(keep_omitted_scenes(a.elements("before"), a.elements("after")));
       }},
      {"estimatedPageBreaks",
       {{"elements", kElements}},
       "EstimatedBreak[]",
       [](const CoreArgs& a) {
         std::string out = "[";
         for (const EstimatedBreak& brk : estimated_page_breaks(a.elements("elements"))) {
           if (out.size() > 1) out += ',';
           out += "{\"element\":" + std::to_string(brk.element) +
                  ",\"page\":" + std::to_string(brk.page) + "}";
         }
         return out + "]";
       }},
      // Typing
      {"translitBefore",
       {{"text", "string"},
        {"mode", "InputMode"},
        {"typed", "string | undefined"},
        {"digits", "boolean | undefined"}},
       "WordConversion | null",
       [](const CoreArgs& a) -> std::string {
         const InputMode mode = input_mode_from_id(a.text("mode")).value_or(InputMode::Off);
         // With `typed`, only a single word-ending character converts.
         if (std::optional<std::string> typed = a.optional_text("typed")) {
           std::size_t pos = 0;
           const char32_t c = typed->empty() ? 0 : next_code_point(*typed, pos);
           if (pos != typed->size() || !ends_word(c, mode)) return "null";
         }
         std::optional<WordConversion> done =
             convert_before(a.text("text"), mode, a.flag("digits"));
         if (!done) return "null";
         return "{\"length\":" + std::to_string(done->length) +
                ",\"text\":" + json_string(done->text) +
                ",\"setsLanguage\":" + boolean(done->sets_language) + "}";
       }},
      {"scriptLanguage",
       {{"text", "string"}},
       "string | null",
       [](const CoreArgs& a) -> std::string {
         std::optional<std::string_view> lang = script_language(a.text("text"));
         return lang ? json_string(*lang) : std::string("null");
       }},
      {"presentationMarks",
       {{"elements", kElements}},
       "(ElementMarks | null)[]",
       [](const CoreArgs& a) {
         static constexpr std::string_view kRoles[] = {"text", "centred", "pageBreak", "hidden",
                                                       "section"};
         std::string out = "[";
         for (const std::optional<ElementMarks>& marks : element_marks(a.elements("elements"))) {
           if (out.size() > 1) out += ',';
           if (!marks) {
             out += "null";
             continue;
           }
           out += "{\"role\":\"";
           out += kRoles[static_cast<std::size_t>(marks->role)];
           out += "\",\"spans\":[";
           for (std::size_t i = 0; i < marks->spans.size(); ++i) {
             const MarkSpan& span = marks->spans[i];
             if (i > 0) out += ',';
             out += "[" + std::to_string(span.from) + "," + std::to_string(span.to) + "," +
                    std::to_string(span.code) + "]";
           }
           out += "]}";
         }
         return out + "]";
       }},
      // Analysis
      {"analyze",
       {{"elements", kElements}, {"revisions", "Revisions | undefined"}},
       "Analysis",
       [](const CoreArgs& a) {
         Script script;
         script.elements = a.elements("elements");
         script.revisions = read_revisions_json(a.json("revisions"));
         return with_revision_counts(analysis_json(analyze(script.elements)), script);
       }},
      {"cueBaseName",
       {{"cue", "string"}},
       "string",
       [](const CoreArgs& a) { return json_string(cue_base_name(a.text("cue"))); }},
      {"eighthsText",
       {{"eighths", "number"}},
       "string",
       [](const CoreArgs& a) {
         return json_string(eighths_text(static_cast<int>(std::max(0LL, a.number("eighths")))));
       }},
      // Spelling
      {"spellExemptions",
       {{"elements", kElements}, {"title", "string"}, {"titlePage", kTitlePage}},
       "string[]",
       [](const CoreArgs& a) {
         return string_list_json(spelling_exemptions(a.elements("elements"), a.text("title"),
                                                     a.title_page("titlePage")));
       }},
      {"languageName",
       {{"lang", "string | null"}},
       "string",
       [](const CoreArgs& a) {
         return json_string(language_name(
             a.json("lang") == "null" ? std::nullopt : std::optional<std::string>(a.text("lang"))));
       }},
  };
  return table;
}

std::string core_reply(std::string_view operation, std::string_view args) {
  const std::vector<CoreOperation>& table = core_operations();
  auto it = std::find_if(table.begin(), table.end(),
                         [operation](const CoreOperation& op) { return op.name == operation; });
  if (it == table.end()) {
    return "{\"ok\":false,\"error\":" + json_string("no operation " + std::string(operation)) + "}";
  }
  CoreArgs parsed(args, it->parameters);
  std::string value = it->run(parsed);
  if (!parsed.undeclared().empty()) {
    return "{\"ok\":false,\"error\":" +
           json_string(std::string(operation) + " reads the undeclared parameter " +
                       parsed.undeclared()) +
           "}";
  }
  return "{\"ok\":true,\"value\":" + value + "}";
}

}  // namespace fennel
