/*
 * Writes a PDF by creating a layout engine from the fonts beside the program, once per call. If
 * the engine cannot be created, the error goes on the report, when there is one, and the bytes are
 * empty.
 */
#include "pdf_output.h"

#include <filesystem>

#include "build_folders.h"
#include "fennel/engine.h"
#include "fennel/pdf.h"
#include "fennel/revisions.h"

namespace fennel::cli {
std::string write_pdf_output(const InputScript& input, const OutputOptions& options) {
  Result<std::unique_ptr<Engine>> created =
      create_engine(font_folder_loader(folder_beside_program("fonts", "fonts")));
  if (!created) {
    if (options.report != nullptr) options.report->error = created.error();
    return {};
  }
  Engine& engine = **created;
  PdfOptions pdf_options;
  pdf_options.numbers = options.scene_numbers;
  pdf_options.compress = options.compress;
  pdf_options.paper = options.paper;
  pdf_options =
      script_pdf_options(input.script, std::move(pdf_options),
                         revision_choice_from(options.revisions).value_or(RevisionChoice::Current));
  ElementList numbered;
  std::string bytes =
      make_pdf(engine, printed_script_elements(input.script, numbered), pdf_options);
  if (options.report != nullptr) {
    // A note is added only when a report was supplied and the engine names scripts whose fonts it
    // lacked.
    if (std::string note = missing_scripts_message(engine.missing_scripts()); !note.empty()) {
      options.report->notes.push_back(std::move(note));
    }
  }
  return bytes;
}

}  // namespace fennel::cli
