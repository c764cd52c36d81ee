/*
 * Reads a conversion's input and drives its writer. read_input reads the whole file under a size
 * cap, sends names ending in .json in any case to the script-document reader, and sends every
 * other file to open_file. run_convert first settles the output format from --to, or else from the
 * output's extension, before reading anything. It then has the format build all the bytes in
 * memory and sends them to standard output or to the output file. The writer's notes are printed
 * only after the bytes are out.
 */
#include "convert.h"

#include <filesystem>

#include "fennel/files.h"
#include "fennel/json_shapes.h"
#include "fennel/open_text.h"
#include "fennel/record.h"

namespace fennel::cli {

namespace {

bool is_json_name(std::string_view name) {
  constexpr std::string_view kExtension = ".json";
  // A name shorter than ".json" cannot end with it; only ASCII letters are lowered, so "A.JSON"
  // matches and "x.jsonl" does not.
  if (name.size() < kExtension.size()) return false;
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    char c = name[name.size() - kExtension.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

// The script document `convert` writes as ".json", read back.
Result<InputScript> read_json_input(const std::string& name, const std::string& text) {
  const std::optional<std::string> json = normalize_json(text);
  // Only a text that normalizes to a JSON object is taken for a script document; arrays, scalars
  // and bad JSON are all refused.
  if (!json || !json->starts_with('{')) {
    return Failure{name + " is not a script document written by fennel"};
  }
  ScriptDocument document = read_script_document_json(*json);
  // A document without a title takes one from its file name.
  if (document.script.title.empty()) document.script.title = title_from_file_name(name);
  document.script.elements = non_empty(std::move(document.script.elements));
  return InputScript{std::move(document.script), std::move(document.history), std::nullopt,
                     std::nullopt};
}

}  // namespace

Result<InputScript> read_input(const std::string& path) {
  bool too_large = false;
  Result<std::string> bytes = read_whole_file(path, kMaxInputBytes, &too_large);
  // The size check comes before the general error, so an oversized file always gets the 64 MiB
  // message.
  if (too_large) {
    return Failure{"cannot read " + path + ": larger than 64 MiB, the most fennel reads"};
  }
  if (!bytes) return Failure{"cannot read " + path + ": " + bytes.error()};
  const std::string name = std::filesystem::path(path).filename().string();
  if (is_json_name(name)) return read_json_input(name, text_from_bytes(*bytes));
  OpenedText opened = open_file(name, std::move(*bytes));
  if (opened.rejected) return Failure{opened.message};
  // A damaged file with nothing readable fails; a damaged file with something readable goes on
  // with a warning.
  if (opened.damaged && opened.empty) {
    return Failure{path + " is damaged and nothing in it could be read"};
  }
  InputScript input{std::move(opened.script), std::move(opened.history), std::nullopt,
                    std::nullopt};
  if (opened.damaged) {
    input.warning = "fennel: " + path + " is damaged; only what came before the damage was read";
  }
  // A project file's id is kept through a project-to-project conversion.
  if (opened.kind == TextKind::Project) input.id = std::move(opened.project_id);
  return input;
}

int run_convert(const ConvertOptions& options, std::ostream& out, std::ostream& err) {
  const bool to_stdout = options.output == "-";
  const OutputFormat* format = nullptr;
  // --to takes precedence over the extension, and writing to "-" has no extension, so it needs
  // --to.
  if (options.to) {
    format = format_named(*options.to);
    if (format == nullptr) {
      err << "fennel: unknown format \"" << *options.to << "\" (use one of " << format_names()
          << ")\n";
      return kExitUsage;
    }
  } else if (to_stdout) {
    err << "fennel: writing to standard output needs --to FORMAT (one of " << format_names()
        << ")\n";
    return kExitUsage;
  } else {
    format = format_for_path(options.output);
    if (format == nullptr) {
      err << "fennel: cannot tell the format of " << options.output
          << " from its extension (use one of " << format_names() << ", or --to)\n";
      return kExitUsage;
    }
  }

  const Result<InputScript> input = read_input(options.input);
  if (!input) {
    err << "fennel: " << input.error() << '\n';
    return kExitFailure;
  }

  // The warning does not stop the conversion; it is printed before any output.
  if (input->warning) err << *input->warning << '\n';

  OutputReport report;
  // The writer gets a pointer to `report`, through which it can add notes or set an error.
  const std::string bytes =
      format->write(*input, OutputOptions{options.scene_numbers, iso_time_now(), options.compress,
                                          &report, options.paper, options.revisions});
  // An error from the writer ends the command before anything is written.
  if (report.error) {
    err << "fennel: " << *report.error << '\n';
    return kExitFailure;
  }
  if (to_stdout) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // The flush makes a failed write show up in the stream's state before success is reported.
    if (!out) {
      err << "fennel: cannot write to standard output\n";
      return kExitFailure;
    }
    for (const std::string& note : report.notes) err << note << '\n';
    return kExitOk;
  }
  // Any failure to write the output file ends the command with kExitFailure, before the notes are
  // printed.
  if (Result<void> written = write_output_file(options.output, bytes); !written) {
    err << "fennel: " << written.error() << '\n';
    return kExitFailure;
  }
  for (const std::string& note : report.notes) err << note << '\n';
  return kExitOk;
}

}  // namespace fennel::cli
