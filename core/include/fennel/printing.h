// What a script prints. Every printed form (the PDF, the plain text, `fennel layout`, the
// Final Draft file) and every count of the printed script (scene numbers, the outline, the
// analysis, the page estimates) reads the elements through a Printer, so they agree on what
// is cut, hidden, centred, continued and numbered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/marks.h"
#include "fennel/model.h"

namespace fennel {

// The marker after a returning speaker's cue, and the same with the space before it.
inline constexpr std::string_view kContinuedMark = "(CONT'D)";
inline constexpr std::string_view kContinuedSuffix = " (CONT'D)";

struct PrintOptions {
  // Headings carry their scene numbers.
  bool scene_numbers = false;
  // The forms of the printed page: capitals where the type asks, a parenthetical in its
  // parentheses, " (CONT'D)" after a returning speaker's cue. A document another program
  // lays out (Final Draft) gets the writer's text without them.
  bool page_forms = true;
};

struct PrintedElement {
  MarkRole role = MarkRole::Text;
  // The printed bytes, trimmed: empty when the element is not printed. An action keeps
  // its line breaks and the tabs that indent its lines; other types run their lines
  // together.
  std::string text;
  // One style per byte of `text`; empty when no byte is styled.
  std::vector<std::uint8_t> styles;
  // The cue is the returning speaker's: " (CONT'D)" ends `text` on the page.
  bool continued = false;
  // A printed heading's number, when numbers are asked for.
  std::optional<std::string> scene_number;
  // The text was not made (next() without text, for an element that holds no mark):
  // Printer::deferred_text makes it when it is needed.
  bool deferred = false;
};

// Reads the elements of one script in order; the state between them (an open note or
// boneyard, the last speaker, the scene counter) lives here.
class Printer {
 public:
  explicit Printer(PrintOptions options = {}) : options_(options) {}

  // `with_text` false spares making the text of an element that holds no mark, for a
  // reader that may already have what it prints (the layout's wrapped lines).
  PrintedElement next(const Element& element, bool with_text = true);
  // The text of an element next() deferred, as it prints.
  std::string deferred_text(const Element& element, const PrintedElement& printed) const;
  // How the next element prints, for a reader that needs no text: cheaper than next() for
  // text that holds no mark.
  MarkRole role_of(const Element& element);

  // The note or boneyard carried into the next element (see MarkReader::carried).
  char carried() const { return marks_.carried(); }
  // The printed cue of the speech under way, without a "(CONT'D)", so a speech continued
  // on the next page carries the marker once.
  const std::string& speaker_cue() const { return cue_; }

 private:
  void count_scene(const Element& heading);

  PrintOptions options_;
  MarkReader marks_;
  std::string last_speaker_;
  std::string cue_;
  int scene_ = 0;
};

// The outline of the printed script: each printed heading with its number, and each
// section line with its depth, in order.
struct OutlineEntry {
  std::size_t element = 0;
  std::string number;  // a scene's printed number; empty for a section
  int section = 0;     // a section's depth ("##" is 2); 0 for a scene
  std::string text;    // the heading, or the section's words without the signs, trimmed
};
std::vector<OutlineEntry> script_outline(const ElementList& elements);

// A line of the title page as printed: trimmed, its emphasis and notes read as the body's.
PrintedText print_title_line(std::string_view line);

// Whether each element is printed.
std::vector<bool> printed_elements(const ElementList& elements);

// The elements as the page prints their text: continued cues, and scene numbers when
// `scene_numbers` is on. Marks stay as written.
ElementList prepare_for_output(const ElementList& elements, bool scene_numbers);

// A cue without a trailing "(CONT'D)" in any case.
std::string_view without_continued(std::string_view cue);

// A parenthetical's text without the parentheses around it.
std::string_view strip_parentheses(std::string_view text);

// Text that prints exactly as `text` reads (trimmed), whatever marks it seems to hold:
// every sign that would open emphasis, a note, the boneyard or a line mark is escaped.
std::string escape_marks(std::string_view text);

// Text that prints as `plain` with `styles` (one per byte, or empty): escaped as
// escape_marks does, with emphasis signs around each styled stretch. A stretch that starts
// or ends inside a word, touches another, or would put a star after a slash, cannot be
// marked and is left plain.
std::string marked_text(std::string_view plain, std::vector<std::uint8_t> styles);

}  // namespace fennel
