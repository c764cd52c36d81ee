/*
 * Runs `fennel layout`: read_for_layout reads the input the way convert does and creates a layout
 * engine from the fonts beside the program, writing any failure to `err`. run_layout lays out the
 * script's printed elements with its layout options and writes either the whole result as JSON or
 * a one-line-per-page summary.
 */
#include "layout_command.h"

#include <algorithm>
#include <filesystem>

#include "build_folders.h"
#include "convert.h"
#include "fennel/engine.h"
#include "fennel/revisions.h"

namespace fennel::cli {
std::optional<LayoutInput> read_for_layout(const std::string& path, std::ostream& err) {
  Result<InputScript> input = read_input(path);
  if (!input) {
    err << "fennel: " << input.error() << "\n";
    return std::nullopt;
  }
  // A damaged file that still partly read is reported but laid out anyway.
  if (input->warning) err << *input->warning << "\n";
  Result<std::unique_ptr<Engine>> created =
      create_engine(font_folder_loader(folder_beside_program("fonts", "fonts")));
  if (!created) {
    err << "fennel: " << created.error() << "\n";
    return std::nullopt;
  }
  return LayoutInput{std::move(*input), std::move(*created)};
}

int run_layout(const LayoutCommandOptions& options, std::ostream& out, std::ostream& err) {
  std::optional<LayoutInput> read = read_for_layout(options.input, err);
  if (!read) return kExitFailure;
  const Script& script = read->input.script;
  ElementList numbered;
  const LayoutResult result =
      read->engine->layout(printed_script_elements(script, numbered),
                           script_layout_options(script, {options.scene_numbers, options.paper}));
  if (options.json) {
    out << layout_to_json(result) << "\n";
    return kExitOk;
  }
  // The page count and the page starts, as the editor shows them.
  out << result.pages.size() << (result.pages.size() == 1 ? " page\n" : " pages\n");
  for (const Page& page : result.pages) {
    // A page's label is shown when it has one, otherwise its number.
    out << "page " << (page.label.empty() ? std::to_string(page.number) : page.label) << ": ";
    // The first line carrying a non-negative element index names the element a page continues when
    // no element begins on it; a page with neither is reported as empty.
    const auto continued = std::find_if(page.lines.begin(), page.lines.end(),
                                        [](const Line& line) { return line.element >= 0; });
    if (page.first_element) {
      out << "begins with element " << *page.first_element;
    } else if (continued != page.lines.end()) {
      out << "continues element " << continued->element;
    } else {
      out << "empty";
    }
    out << "\n";
  }
  return kExitOk;
}

}  // namespace fennel::cli
