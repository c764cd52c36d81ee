// The PDF writer: laid-out pages to a PDF 1.7 file, drawn glyph by glyph from the
// shaper's output, with subsets of the carried fonts embedded.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/engine.h"
#include "fennel/model.h"

namespace fennel {

struct PdfOptions {
  std::string title;  // shown on the title page and written as the document title
  std::optional<TitlePage> title_page;
  bool numbers = false;  // scene numbers in both margins
  bool compress = true;  // deflate the page contents
  Paper paper = Paper::Letter;
  std::optional<RevisionMarks> marks;
  std::vector<LockedPage> locked_pages;
  // Told the number of each script page (1, 2, …) once it is laid out, for a progress line.
  std::function<void(int)> on_page;
  // Keep the pages drawn and the font subsets in the engine for the next file, which then
  // draws and compresses only the pages that differ. For an editor that exports the same
  // script again and again; a file made once does without the memory it holds.
  bool remember = false;
};

// Lays the elements out, puts the title page (when one is made) in front of the script
// pages and writes the file, a page at a time. The bytes of the PDF file.
std::string make_pdf(Engine& engine, const ElementList& elements, const PdfOptions& options);

// The options `script` asks for beside `options`: its title and title page, with a line
// for each revision set; the marks chosen; its locked pages; numbers while they are locked.
// Lay out printed_script_elements(script) with them.
PdfOptions script_pdf_options(const Script& script, PdfOptions options,
                              RevisionChoice choice = RevisionChoice::Current);

// Writes the pages in the order given, each the size of `paper`. Never fails: every page
// is written.
std::string write_pdf(const std::vector<Page>& pages, Shaper& shaper, std::string_view title,
                      bool compress, Paper paper);

// What the writer is told after an export whose text used scripts no carried font covers:
// "Saved. Devanagari and Kannada text is in the PDF as empty boxes — …". Empty when
// `scripts` is.
std::string missing_scripts_message(const std::vector<std::string>& scripts);

}  // namespace fennel
