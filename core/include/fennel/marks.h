// Fountain's presentation marks, read the way writers' tools print them: emphasis
// (*italic*, **bold**, ***bold italic***, _underline_, a backslash keeping a mark as
// text), centred lines (> text <), forced page breaks (===), notes ([[...]]), boneyard
// (/* ... */), section lines (#) and synopses (= text). The marks stay in the element
// text; the printed forms (layout, PDF, plain text) and the editor's display read them
// through here, so each draws the same thing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/model.h"

namespace fennel {

// Style bits of a printed byte.
inline constexpr std::uint8_t kStyleItalic = 1;
inline constexpr std::uint8_t kStyleBold = 2;
inline constexpr std::uint8_t kStyleUnderline = 4;
inline constexpr std::uint8_t kStyleMask = 7;
// The byte is a mark: an emphasis star or underscore, an escaping backslash, the angle
// brackets of a centred line, the signs of a page break, section or synopsis.
inline constexpr std::uint8_t kMarkSign = 8;
// The byte lies in a note or in the boneyard, delimiters included.
inline constexpr std::uint8_t kMarkHidden = 16;

enum class MarkRole : std::uint8_t {
  Text,       // printed as its type prints
  Centred,    // an action printed centred
  PageBreak,  // not printed; the next printed element starts a page
  Hidden,     // not printed at all: a synopsis, or nothing but notes and boneyard
  Section,    // like Hidden, and listed in the outline
};

// The role's name as the page reads it: "text", "centred", "pageBreak", "hidden", "section".
std::string_view mark_role_key(MarkRole role);

inline bool is_printed(MarkRole role) {
  return role == MarkRole::Text || role == MarkRole::Centred;
}

struct MarkedText {
  MarkRole role = MarkRole::Text;
  // One code per byte of the text read: style bits, or kMarkSign / kMarkHidden.
  std::vector<std::uint8_t> codes;
};

struct PrintedText {
  MarkRole role = MarkRole::Text;
  std::string text;  // the bytes that are printed
  // One style per byte of `text`; empty when no byte is styled.
  std::vector<std::uint8_t> styles;
};

// Reads the elements of one script in order: a note or boneyard left open in one element
// runs on into the next.
class MarkReader {
 public:
  MarkedText read(ElementType type, std::string_view text);
  // `text` as it will be printed: the marks taken out and the spaces they leave at the
  // ends trimmed (an action's indenting tabs stay).
  PrintedText print(ElementType type, std::string_view text);

  // The note or boneyard carried into the next element; 0 when none. Caches keyed by an
  // element's text add this, since the same text reads differently inside the boneyard.
  char carried() const { return static_cast<char>((in_note_ ? 1 : 0) | (in_boneyard_ ? 2 : 0)); }

 private:
  bool in_note_ = false;
  bool in_boneyard_ = false;
};

// A stretch of an element's own text with one code, in UTF-16 code units as the editor
// counts them.
struct MarkSpan {
  std::size_t from = 0;
  std::size_t to = 0;
  std::uint8_t code = 0;
};
struct ElementMarks {
  MarkRole role = MarkRole::Text;
  std::vector<MarkSpan> spans;  // only stretches with a code, in order
};
// The marks of each element of a script as written (not as printed): nothing for an
// element that holds none.
std::vector<std::optional<ElementMarks>> element_marks(const ElementList& elements);

// The signs a backslash keeps as text: the emphasis signs, the backslash, a note's
// opening bracket, and the signs that open a line mark.
bool is_escapable_mark(char c);

// Whether a text holds any character a mark is made of, so a reader carrying nothing can
// pass it by: such a text prints as it stands.
bool may_hold_marks(std::string_view text);

}  // namespace fennel
