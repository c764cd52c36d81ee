/*
 * Maps output format names and extensions to writer functions; each writer turns the InputScript
 * that was read, together with the OutputOptions, into the bytes of one file. Lookups scan
 * kFormats in order and return the first match.
 */
#include "output_formats.h"

#include <array>

#include "fennel/fdx.h"
#include "fennel/fountain.h"
#include "fennel/plaintext.h"
#include "fennel/project.h"
#include "fennel/record.h"
#include "fennel/revisions.h"
#include "pdf_output.h"

namespace fennel::cli {
namespace {

std::string write_fountain(const InputScript& in, const OutputOptions& options) {
  ElementList numbered;
  // Scene numbers print when the option asks for them or when the script locks them.
  return write_fountain_file(printed_script_elements(in.script, numbered), in.script.title,
                             in.script.title_page,
                             options.scene_numbers || in.script.scene_numbers_locked);
}

// The Final Draft writer takes the script as a whole and ignores every option.
std::string write_final_draft(const InputScript& in, const OutputOptions&) {
  return write_fdx(in.script);
}

std::string write_text(const InputScript& in, const OutputOptions& options) {
  ElementList numbered;
  return write_plain_text(printed_script_elements(in.script, numbered), in.script.title,
                          in.script.title_page,
                          options.scene_numbers || in.script.scene_numbers_locked);
}

// A project file keeps its own id through a conversion; anything else gets a new one.
std::string write_project(const InputScript& in, const OutputOptions& options) {
  // An empty id is treated like a missing one and replaced by a new id.
  const std::string id = in.id && !in.id->empty() ? *in.id : new_script_id();
  return write_project_file(in.script, id, in.history, options.now);
}

std::string write_document(const InputScript& in, const OutputOptions&) {
  std::string text = script_document_json(ScriptDocument{in.script, in.history});
  // The JSON document ends with a newline.
  text += '\n';
  return text;
}

// Row order matters: format_for_path returns the first row whose extension matches, and
// format_names lists the names in this order.
constexpr std::array kFormats = {
    OutputFormat{"fountain", ".fountain", write_fountain},
    OutputFormat{"fdx", ".fdx", write_final_draft},
    OutputFormat{"txt", ".txt", write_text},
    OutputFormat{"fennel", ".fennel", write_project},
    OutputFormat{"json", ".json", write_document},
    OutputFormat{"pdf", ".pdf", write_pdf_output},
};

bool ends_with_ignoring_case(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // ASCII case folding, so "SCRIPT.PDF" matches ".pdf".
    if (lower(s[s.size() - suffix.size() + i]) != lower(suffix[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const OutputFormat> output_formats() {
  return kFormats;
}

const OutputFormat* format_for_path(std::string_view path) {
  for (const auto& format : kFormats) {
    if (ends_with_ignoring_case(path, format.extension)) return &format;
  }
  return nullptr;
}

const OutputFormat* format_named(std::string_view name) {
  for (const auto& format : kFormats) {
    // Accepts a name or an extension, e.g. "pdf" or ".pdf", compared exactly, with case.
    if (name == format.name || name == format.extension) return &format;
  }
  return nullptr;
}

std::string format_names() {
  std::string names;
  for (const auto& format : kFormats) {
    if (!names.empty()) names += ", ";
    names += format.name;
  }
  return names;
}

}  // namespace fennel::cli
