// The script document model: element records, title page, script document,
// and the small rules every format and the page layout share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fennel {

// The seven element types, in their canonical order (element bar, shortcuts 1-7).
enum class ElementType {
  SceneHeading,
  Action,
  Character,
  Parenthetical,
  Dialogue,
  Transition,
  Lyric,
};

inline constexpr ElementType kElementTypes[] = {
    ElementType::SceneHeading,  ElementType::Action,   ElementType::Character,
    ElementType::Parenthetical, ElementType::Dialogue, ElementType::Transition,
    ElementType::Lyric,
};

// Stored key ("scene_heading"), user-visible label ("Scene Heading").
std::string_view type_key(ElementType type);
std::string_view type_label(ElementType type);
std::optional<ElementType> type_from_key(std::string_view key);
bool is_element_type(std::string_view key);

// Shown in capitals in the editor and converted to capitals on plain-text and PDF output.
bool is_upper_type(ElementType type);

// The type of the element that Enter splits off one of this type: a cue is followed by its
// dialogue, dialogue by the next cue.
ElementType next_type(ElementType type);

// The types Tab and Shift-Tab step through, wrapping at both ends. A lyric is not among
// them: either key turns it into an action.
inline constexpr ElementType kTabCycle[] = {
    ElementType::SceneHeading,  ElementType::Action,   ElementType::Character,
    ElementType::Parenthetical, ElementType::Dialogue, ElementType::Transition,
};

struct Element {
  ElementType type = ElementType::Action;
  std::string text;
  std::optional<std::string> lang;  // unset when absent; never empty when present
  bool dual = false;                // meaningful on character cues only
  std::optional<std::string> id;    // never empty when present
  // A heading's written scene number ("12A"), kept through every form; never empty when
  // present.
  std::optional<std::string> number;
  // The revision set that marks the element as inserted or changed; never below 1.
  std::optional<int> revision;
  // The set whose revision deleted elements just before this one (an asterisk on its first
  // printed line); never below 1.
  std::optional<int> deleted_before;
};

using ElementList = std::vector<Element>;

// A scene number as a heading may carry it: trimmed, on one line, without the "#" that
// delimits it in Fountain; nothing when none is left.
std::optional<std::string> written_scene_number(const std::optional<std::string>& value);

// A title page line under a key the record does not name ("Revision: Blue"), kept as
// written and printed with the lower block.
struct TitlePageEntry {
  std::string key;
  std::string value;
};

// Seven optional fields, always handled in this canonical order, and the writer's own.
struct TitlePage {
  std::optional<std::string> credit;
  std::optional<std::string> author;
  std::optional<std::string> source;
  std::optional<std::string> draft_date;  // stored as "draftDate"
  std::optional<std::string> contact;
  std::optional<std::string> copyright;
  std::optional<std::string> notes;
  std::vector<TitlePageEntry> more;
};

struct TitlePageField {
  std::optional<std::string> TitlePage::*member;
  std::string_view json_key;  // "draftDate"
  std::string_view label;     // "Draft date": the key the formats write
};
inline constexpr TitlePageField kTitlePageFields[] = {
    {&TitlePage::credit, "credit", "Credit"},
    {&TitlePage::author, "author", "Author"},
    {&TitlePage::source, "source", "Source"},
    {&TitlePage::draft_date, "draftDate", "Draft date"},
    {&TitlePage::contact, "contact", "Contact"},
    {&TitlePage::copyright, "copyright", "Copyright"},
    {&TitlePage::notes, "notes", "Notes"},
};

// The languages a writer gives an element, by code, with their names.
struct LanguageName {
  std::string_view code;  // "ml"
  std::string_view name;  // "Malayalam"
};
inline constexpr LanguageName kLanguageNames[] = {
    {"en", "English"}, {"ta", "Tamil"},   {"ml", "Malayalam"},
    {"hi", "Hindi"},   {"kn", "Kannada"}, {"te", "Telugu"},
};

// A top-level key this version does not know, with its value as compact JSON text,
// carried unchanged through reading and writing.
struct ExtraField {
  std::string key;
  std::string json;
};

// One reissue of production pages: its name and colour from the sequence, and its date.
struct RevisionSet {
  int id = 1;         // unique within the script, from 1
  std::string name;   // "Blue"
  std::string color;  // "#8eb8e5"
  std::string date;   // "2026-12-16"; may be empty
};

struct Revisions {
  std::vector<RevisionSet> sets;
  std::optional<int> current;         // the set new changes are marked with
  std::optional<int> deleted_at_end;  // the set whose revision deleted the script's last elements
};

// A page kept where it was when the pages were locked: the element it begins with (by id,
// and by position for a list without ids), how many of that element's lines earlier pages
// hold, and its printed number.
struct LockedPage {
  std::string number;  // "12", "12A"
  std::size_t at = 0;
  std::optional<std::string> id;
  int line = 0;
};

struct Script {
  std::string title;
  std::optional<TitlePage> title_page;  // absent when empty
  ElementList elements;
  std::optional<ElementList> pad;  // absent when empty
  std::vector<ExtraField> extra;
  std::optional<Revisions> revisions;  // absent when there are no sets
  // Every printed heading keeps its written number; new ones letter on from their neighbours.
  bool scene_numbers_locked = false;
  std::optional<std::vector<LockedPage>> locked_pages;  // absent when the pages are not locked
};

inline constexpr std::string_view kUntitled = "untitled";

// The blank script's element list: one empty scene heading with no language.
ElementList blank_elements();
// An element list handed to the editor is never empty.
ElementList non_empty(ElementList elements);

// Ten characters of [0-9a-z] from a cryptographically strong source.
std::string new_element_id();
ElementList make_ids_unique(ElementList elements);

TitlePage clean_title_page(const TitlePage& page);
bool title_page_is_empty(const std::optional<TitlePage>& page);
bool pad_is_empty(const std::optional<ElementList>& pad);

// Whether a blank line stands between an element of type `previous` and one of type `current`.
bool is_separated(std::optional<ElementType> previous, ElementType current);

// Index of the character cue whose speech block holds the element at `index`.
std::optional<std::size_t> speech_block_cue(const ElementList& elements, std::size_t index);

enum class DualSide { Left, Right };
// "left" or "right", as the page names the sides.
std::string_view dual_side_key(DualSide side);
// One entry per element: the column it sits in, or nothing when it is not part of a pair.
std::vector<std::optional<DualSide>> dual_pairing(const ElementList& elements);

}  // namespace fennel
