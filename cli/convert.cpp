#include "convert.h"

#include <filesystem>

#include "atomic_file.h"
#include "fennel/open_text.h"
#include "fennel/project.h"
#include "fennel/record.h"

namespace fennel::cli {

std::optional<InputScript> read_input(const std::string& path, std::string& error) {
  std::string reason;
  const auto bytes = read_whole_file(path, reason);
  if (!bytes) {
    error = "cannot read " + path + ": " + reason;
    return std::nullopt;
  }
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string text = text_from_bytes(*bytes);
  OpenedText opened = open_text(name, text);
  if (opened.rejected) {
    error = opened.message;
    return std::nullopt;
  }
  InputScript input{std::move(opened.script), std::move(opened.history), std::nullopt};
  if (opened.kind == TextKind::Project) {
    // open_text forgets the file's id, which a project-to-project conversion keeps.
    if (auto file = read_project_file(text)) input.id = file->id;
  }
  return input;
}

int run_convert(const ConvertOptions& options, std::ostream& out, std::ostream& err) {
  const bool to_stdout = options.output == "-";
  const OutputFormat* format = nullptr;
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

  std::string error;
  const auto input = read_input(options.input, error);
  if (!input) {
    err << "fennel: " << error << '\n';
    return kExitFailure;
  }

  OutputReport report;
  const std::string bytes = format->write(
      *input, OutputOptions{options.scene_numbers, iso_time_now(), options.compress, &report});
  if (report.error) {
    err << "fennel: " << *report.error << '\n';
    return kExitFailure;
  }
  if (to_stdout) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      err << "fennel: cannot write to standard output\n";
      return kExitFailure;
    }
    for (const std::string& note : report.notes) err << note << '\n';
    return kExitOk;
  }
  if (auto failure = write_file_atomically(options.output, bytes)) {
    err << "fennel: cannot write " << options.output << ": " << *failure << '\n';
    return kExitFailure;
  }
  for (const std::string& note : report.notes) err << note << '\n';
  return kExitOk;
}

}  // namespace fennel::cli
