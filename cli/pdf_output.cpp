#include "pdf_output.h"

#include <filesystem>

#include "fennel/engine.h"
#include "fennel/pdf.h"

namespace fennel::cli {
namespace {

// The build puts the fonts in the folder "fonts" beside the program's own folder.
std::string font_folder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "fonts";
  return (program.parent_path().parent_path() / "fonts").string();
}

}  // namespace

std::string write_pdf_output(const InputScript& input, const OutputOptions& options) {
  EngineOrError created = create_engine(font_folder_loader(font_folder()));
  if (!created.engine) {
    if (options.report != nullptr) options.report->error = created.error;
    return {};
  }
  PdfOptions pdf_options{input.script.title, input.script.title_page, options.scene_numbers,
                         options.compress};
  std::string bytes = make_pdf(*created.engine, input.script.elements, pdf_options);
  if (options.report != nullptr) {
    if (std::string note = missing_scripts_message(created.engine->missing_scripts());
        !note.empty()) {
      options.report->notes.push_back(std::move(note));
    }
  }
  return bytes;
}

}  // namespace fennel::cli
