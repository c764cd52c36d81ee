/*
 * Holds the table of element types and the small rules built on it: keys, labels and upper-case
 * flags, the type that follows each type, random element ids, cleaned title pages and scene
 * numbers, and the shape of speech blocks and dual dialogue. Every per-type lookup indexes
 * kTypeInfo by the enum's numeric value, so the table's row order is a rule the whole file depends
 * on. Ids come from getentropy, either one call per id or, when a whole list is renumbered,
 * through IdSource, which draws entropy for 25 ids at a time. The speech helpers treat a cue and
 * the parentheticals and dialogue under it as one block.
 */
#include "fennel/model.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <random>
#include <unordered_set>

#include "fennel/text.h"

namespace fennel {

namespace {

// One row per element type: the key that type_from_key matches, the label shown for it, and
// whether its text prints in capitals.
struct TypeInfo {
  ElementType type;
  std::string_view key;
  std::string_view label;
  bool upper;
};

// The rows must stay in the enum's order, since info indexes this array by the enum value; a row
// out of place would give another type's key, label and case.
constexpr TypeInfo kTypeInfo[] = {
    {ElementType::SceneHeading, "scene_heading", "Scene Heading", true},
    {ElementType::Action, "action", "Action", false},
    {ElementType::Character, "character", "Character", true},
    {ElementType::Parenthetical, "parenthetical", "Parenthetical", false},
    {ElementType::Dialogue, "dialogue", "Dialogue", false},
    {ElementType::Transition, "transition", "Transition", true},
    {ElementType::Lyric, "lyric", "Lyric", false},
};

// Precondition: type is one of the seven enumerators listed in the table; the cast is not range
// checked.
const TypeInfo& info(ElementType type) {
  return kTypeInfo[static_cast<std::size_t>(type)];
}

// A cue together with the parentheticals and dialogue that can follow it.
bool is_speech(ElementType type) {
  return type == ElementType::Character || type == ElementType::Parenthetical ||
         type == ElementType::Dialogue;
}

// Only the lines under a cue; a Character element is not part of the body.
bool is_speech_body(ElementType type) {
  return type == ElementType::Parenthetical || type == ElementType::Dialogue;
}

// 36 symbols, so each random byte picks one symbol by taking its remainder modulo 36.
constexpr std::string_view kIdAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kIdLength = 10;

template <std::size_t N>
void fill_random(std::array<unsigned char, N>& bytes) {
  // getentropy accepts at most 256 bytes per call, so larger buffers are refused at compile time.
  static_assert(N <= 256);
  if (getentropy(bytes.data(), bytes.size()) == 0) return;
  // getentropy only fails when the platform has no entropy source at all; the
  // random device is the best that remains there.
  std::random_device device;
  // Each random_device call yields an unsigned int; only its low byte is kept.
  for (auto& b : bytes) b = static_cast<unsigned char>(device());
}

// Reads exactly kIdLength bytes from bytes, so the caller must supply at least ten; byte 40, for
// example, becomes 40 % 36 = 4, the symbol '4'.
std::string id_from(const unsigned char* bytes) {
  std::string id(kIdLength, '0');
  for (std::size_t i = 0; i < kIdLength; ++i) id[i] = kIdAlphabet[bytes[i] % kIdAlphabet.size()];
  return id;
}

// Draws entropy for many ids at once: a whole script read from a file needs an id per
// element, and one system call (or, in the browser, one crypto call) per id is slow.
class IdSource {
 public:
  // Refills when fewer than ten unused bytes remain; with 250 bytes in the buffer that is once
  // every 25 ids.
  std::string next() {
    if (used_ + kIdLength > buffer_.size()) {
      fill_random(buffer_);
      used_ = 0;
    }
    std::string id = id_from(buffer_.data() + used_);
    used_ += kIdLength;
    return id;
  }

 private:
  // 250 bytes: ten per id, and under getentropy's 256-byte limit.
  std::array<unsigned char, kIdLength * 25> buffer_{};  // getentropy gives at most 256 bytes
  // Starts out marked as used up, so the first next() draws entropy before making an id.
  std::size_t used_ = buffer_.size();
};

}  // namespace

std::string_view type_key(ElementType type) {
  return info(type).key;
}

std::string_view type_label(ElementType type) {
  return info(type).label;
}

// Linear search over the seven rows; a key that matches no row exactly, including one in other
// capitals, gives nullopt.
std::optional<ElementType> type_from_key(std::string_view key) {
  for (const auto& t : kTypeInfo) {
    if (t.key == key) return t.type;
  }
  return std::nullopt;
}

bool is_element_type(std::string_view key) {
  return type_from_key(key).has_value();
}

bool is_upper_type(ElementType type) {
  return info(type).upper;
}

// Heading and action lead to action, a cue or parenthetical to dialogue, dialogue to a cue, and a
// transition to a heading. Lyric breaks out of the switch and so maps to Lyric through the return
// below.
ElementType next_type(ElementType type) {
  switch (type) {
    case ElementType::SceneHeading:
    case ElementType::Action:
      return ElementType::Action;
    case ElementType::Character:
    case ElementType::Parenthetical:
      return ElementType::Dialogue;
    case ElementType::Dialogue:
      return ElementType::Character;
    case ElementType::Transition:
      return ElementType::SceneHeading;
    case ElementType::Lyric:
      break;
  }
  return ElementType::Lyric;
}

// Trims the value and refuses it when nothing is left or when it holds '#', CR or LF, because
// numbers are later written between '#' signs on one line: " 12A " gives "12A", while "1#2" gives
// nullopt.
std::optional<std::string> written_scene_number(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string_view number = trim(*value);
  if (number.empty() || number.find_first_of("#\r\n") != std::string_view::npos)
    return std::nullopt;
  return std::string(number);
}

// One scene heading with empty text and its other fields empty or false.
ElementList blank_elements() {
  return {Element{ElementType::SceneHeading, "", {}, false, {}}};
}

ElementList non_empty(ElementList elements) {
  if (elements.empty()) return blank_elements();
  return elements;
}

// Makes one entropy call per id; renumbering a whole list goes through IdSource instead.
std::string new_element_id() {
  std::array<unsigned char, kIdLength> bytes{};
  fill_random(bytes);
  return id_from(bytes.data());
}

// The first element carrying a given non-empty id keeps it; later duplicates, and elements with no
// id or an empty one, get a fresh id, redrawn until it collides with none seen so far. For ids a,
// a and none, the first keeps a and the other two get new ids.
ElementList make_ids_unique(ElementList elements) {
  // The views point into the elements' own ids, which stay in place: the list is
  // neither grown nor reordered here.
  std::unordered_set<std::string_view> used;
  used.reserve(elements.size());
  IdSource source;
  for (auto& element : elements) {
    // insert reports false for an id already seen, so a repeat falls through to be replaced.
    if (element.id && !element.id->empty() && used.insert(*element.id).second) continue;
    std::string id = source.next();
    while (used.contains(id)) id = source.next();
    element.id = std::move(id);
    // The view is taken from the string now stored in the element, not from the moved-from local.
    used.insert(*element.id);
  }
  return elements;
}

// Copies each listed field and extra entry only when its trimmed text is non-empty, storing the
// trimmed text; an extra entry needs both a non-empty key and a non-empty value.
TitlePage clean_title_page(const TitlePage& page) {
  TitlePage clean;
  for (const auto& field : kTitlePageFields) {
    const auto& value = page.*field.member;
    if (!value) continue;
    const std::string_view trimmed = trim(*value);
    if (!trimmed.empty()) clean.*field.member = std::string(trimmed);
  }
  for (const TitlePageEntry& entry : page.more) {
    const std::string_view key = trim(entry.key);
    const std::string_view value = trim(entry.value);
    if (!key.empty() && !value.empty())
      clean.more.push_back({std::string(key), std::string(value)});
  }
  return clean;
}

// Extra entries are judged only by their values, so an entry with a key but a blank value still
// counts as empty.
bool title_page_is_empty(const std::optional<TitlePage>& page) {
  if (!page) return true;
  if (std::any_of(page->more.begin(), page->more.end(),
                  [](const TitlePageEntry& entry) { return !is_blank(entry.value); })) {
    return false;
  }
  return std::all_of(std::begin(kTitlePageFields), std::end(kTitlePageFields),
                     [&](const TitlePageField& field) {
                       const auto& value = (*page).*field.member;
                       return !value || is_blank(*value);
                     });
}

// An absent pad, an empty list, and a list whose elements all have blank text are all empty.
bool pad_is_empty(const std::optional<ElementList>& pad) {
  if (!pad) return true;
  return std::all_of(pad->begin(), pad->end(), [](const Element& e) { return is_blank(e.text); });
}

// Whether a blank line comes before current. There is none before the first element and none
// between a speech element and a following parenthetical or dialogue; Character then Dialogue
// gives false, Dialogue then Action or Dialogue then Character gives true.
bool is_separated(std::optional<ElementType> previous, ElementType current) {
  if (!previous) return false;
  return !(is_speech(*previous) && is_speech_body(current));
}

// Walks back from index, including it, over parentheticals and dialogue to the nearest cue; any
// other type on the way, or reaching the start, gives nullopt. An index past the end starts at the
// last element. For Action, Character, Dialogue, Parenthetical, index 3 gives 1 and index 0 gives
// nullopt.
std::optional<std::size_t> speech_block_cue(const ElementList& elements, std::size_t index) {
  for (std::size_t i = std::min(index + 1, elements.size()); i-- > 0;) {
    const ElementType type = elements[i].type;
    if (type == ElementType::Character) return i;
    if (!is_speech_body(type)) return std::nullopt;
  }
  return std::nullopt;
}

std::string_view dual_side_key(DualSide side) {
  return side == DualSide::Left ? "left" : "right";
}

// Pairs each cue marked dual with the cue before it: the earlier cue and its body are marked Left,
// the dual cue and its body Right, and elements outside any pair stay nullopt. Character A,
// Dialogue, Character B (dual), Dialogue gives Left, Left, Right, Right.
std::vector<std::optional<DualSide>> dual_pairing(const ElementList& elements) {
  std::vector<std::optional<DualSide>> sides(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Element& cue = elements[i];
    if (cue.type != ElementType::Character || !cue.dual) continue;
    std::size_t j = i;
    while (j > 0 && is_speech_body(elements[j - 1].type)) --j;
    if (j == 0) continue;  // nothing but speech body before the cue
    --j;
    const Element& left = elements[j];
    // The left partner must be a cue, must not be dual itself, and must have at least one body
    // element between it and the dual cue.
    if (left.type != ElementType::Character || left.dual || j + 1 >= i) continue;
    for (std::size_t k = j; k < i; ++k) sides[k] = DualSide::Left;
    sides[i] = DualSide::Right;
    for (std::size_t k = i + 1; k < elements.size() && is_speech_body(elements[k].type); ++k) {
      sides[k] = DualSide::Right;
    }
  }
  return sides;
}

}  // namespace fennel
