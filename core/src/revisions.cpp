/*
 * Handles revision marks and locked scene numbers. Revision sets are named and coloured from a
 * repeating palette. changes_between interns each element as a number, matches equal ends directly
 * and the middle by a longest common subsequence, and mark_changes turns unmatched elements and
 * gaps into marks. With locked numbers, new scenes get numbers lettered from their kept
 * neighbours, and removed scenes return as omitted headings in their old place.
 */
#include "fennel/revisions.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "fennel/json_shapes.h"
#include "fennel/printing.h"
#include "fennel/text.h"

namespace fennel {

// Indices past the palette wrap round to its start.
const RevisionColor& revision_color(std::size_t index) {
  return kRevisionColors[index % kRevisionColorCount];
}

// Each pass over the palette adds a round: rounds 0 to 4 get no prefix, then Double up to
// Quintuple; later rounds get a count, so the sixth round starts with 6x.
std::string revision_set_name(std::size_t index) {
  static constexpr std::string_view kRounds[] = {"", "Double ", "Triple ", "Quadruple ",
                                                 "Quintuple "};
  const std::size_t round = index / kRevisionColorCount;
  std::string name;
  if (round < std::size(kRounds)) {
    name = kRounds[round];
  } else {
    name = std::to_string(round + 1) + "x ";
  }
  name += revision_color(index).name;
  return name;
}

namespace {

// Each element as a small number, equal exactly when type, text and dual mark are equal.
std::pair<std::vector<int>, std::vector<int>> interned(const ElementList& before,
                                                       const ElementList& after) {
  std::unordered_map<std::string, int> ids;
  // The key is a type digit, a dual flag and the text; equal elements in either draft share a
  // number, handed out in the order first met.
  const auto id_of = [&ids](const Element& element) {
    std::string key;
    key.reserve(element.text.size() + 2);
    key += static_cast<char>('0' + static_cast<int>(element.type));
    key += element.dual ? '1' : '0';
    key += element.text;
    return ids.try_emplace(std::move(key), static_cast<int>(ids.size())).first->second;
  };
  std::vector<int> a, b;
  a.reserve(before.size());
  b.reserve(after.size());
  for (const Element& element : before) a.push_back(id_of(element));
  for (const Element& element : after) b.push_back(id_of(element));
  return {std::move(a), std::move(b)};
}

using Span = std::pair<std::size_t, std::size_t>;  // [first, last)

// Lengths of the longest common subsequence of a[as] with every prefix of b[bs], or with every
// suffix when `backward`: entry k is for b's first k elements (backward: its elements from k on).
std::vector<int> lcs_row(const std::vector<int>& a, Span as, const std::vector<int>& b, Span bs,
                         bool backward) {
  const std::size_t n = bs.second - bs.first;
  std::vector<int> previous(n + 1, 0), current(n + 1, 0);
  const std::size_t m = as.second - as.first;
  for (std::size_t step = 0; step < m; ++step) {
    const int x = backward ? a[as.second - 1 - step] : a[as.first + step];
    for (std::size_t k = 1; k <= n; ++k) {
      const int y = backward ? b[bs.second - k] : b[bs.first + k - 1];
      current[k] = x == y ? previous[k - 1] + 1 : std::max(previous[k], current[k - 1]);
    }
    std::swap(previous, current);
  }
  // Reversing lines entry k up with the same split point as the forward row's entry k.
  if (backward) std::reverse(previous.begin(), previous.end());
  return previous;
}

// Hirschberg's divide and conquer: the pairs of a common subsequence of greatest length, in
// order, in space linear in the shorter draft's length.
void common_pairs(const std::vector<int>& a, Span as, const std::vector<int>& b, Span bs,
                  std::vector<Span>& pairs) {
  if (as.first == as.second || bs.first == bs.second) return;
  // With one element left in a, any equal element of b is a longest match; the first is taken.
  if (as.second - as.first == 1) {
    for (std::size_t j = bs.first; j < bs.second; ++j) {
      if (b[j] == a[as.first]) {
        pairs.emplace_back(as.first, j);
        return;
      }
    }
    return;
  }
  const std::size_t middle = as.first + (as.second - as.first) / 2;
  const std::vector<int> front = lcs_row(a, {as.first, middle}, b, bs, false);
  const std::vector<int> back = lcs_row(a, {middle, as.second}, b, bs, true);
  std::size_t split = 0;
  int best = -1;
  // Picks the split of b where the two halves' common lengths add up most, the earliest on a tie.
  // For a = [1, 2] and b = [2, 1], front is [0, 0, 1] and back is [1, 0, 0]; the sums 1, 0, 1 give
  // split 0, and the right half then pairs a[1] with b[0].
  for (std::size_t k = 0; k < front.size(); ++k) {
    if (front[k] + back[k] > best) {
      best = front[k] + back[k];
      split = k;
    }
  }
  // The left half goes first, so pairs come out in increasing order.
  common_pairs(a, {as.first, middle}, b, {bs.first, bs.first + split}, pairs);
  common_pairs(a, {middle, as.second}, b, {bs.first + split, bs.second}, pairs);
}

}  // namespace

// Every element of after starts as changed and is cleared when paired with one of before; a gap of
// old elements with no new ones between two pairs marks a deletion before the next new element.
DraftChanges changes_between(const ElementList& before, const ElementList& after) {
  const auto [a, b] = interned(before, after);
  std::vector<Span> pairs;
  // Drafts share most of their elements: the common ends are matched without the search.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) {
    pairs.emplace_back(head, head);
    ++head;
  }
  std::size_t tail = 0;
  // The tail is bounded by what the head left, so two identical drafts are matched wholly by the
  // head.
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  common_pairs(a, {head, a.size() - tail}, b, {head, b.size() - tail}, pairs);
  for (std::size_t k = tail; k > 0; --k) pairs.emplace_back(a.size() - k, b.size() - k);

  DraftChanges changes;
  changes.changed.assign(b.size(), true);
  // A sentinel pair past both ends closes the last gap.
  pairs.emplace_back(a.size(), b.size());
  std::size_t old_next = 0, new_next = 0;
  for (const auto& [i, j] : pairs) {
    const bool removed = i > old_next;
    const bool added = j > new_next;
    // Only a pure removal counts as a deletion, while an old element replaced by new ones shows as
    // changed elements. For before [A, B, C] and after [A, C], pair (2, 1) comes after (0, 0) with
    // i past old_next and j equal to new_next, so a deletion is noted before index 1, which is C.
    if (removed && !added) changes.deleted_before.push_back(j);
    if (j < b.size()) changes.changed[j] = false;
    old_next = i + 1;
    new_next = j + 1;
  }
  return changes;
}

namespace {

bool is_letter(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Letters counted A = 1 … Z = 26, AA = 27: every count has one spelling.
std::size_t letters_value(std::string_view letters) {
  std::size_t value = 0;
  // Horner's rule in base 26: BA is 2 × 26 + 1 = 53.
  for (const char c : letters) value = value * 26 + static_cast<std::size_t>(c - 'A' + 1);
  return value;
}
// The inverse of letters_value: taking one off before each digit makes 26 give Z and 27 give AA;
// zero gives an empty string.
std::string letters_of(std::size_t value) {
  std::string letters;
  while (value > 0) {
    --value;
    letters.insert(letters.begin(), static_cast<char>('A' + value % 26));
    value /= 26;
  }
  return letters;
}

// The k-th (from 1) number after a kept one: its trailing letters stepped on, else its leading
// letters ("A1" → "B1"), else a letter added ("12" → "12A").
std::string number_after(const std::string& kept, std::size_t k) {
  // Here plain means an optional run of letters, at least one digit, an optional run of letters
  // and nothing more. With k = 1, 12A gives 12B, 12Z gives 12AA and A1 gives B1. 1A2 is not plain
  // and gives 1A2A, and 12 with k = 2 gives 12B.
  std::size_t prefix = 0;
  while (prefix < kept.size() && is_letter(kept[prefix])) ++prefix;
  std::size_t digits = prefix;
  while (digits < kept.size() && is_digit(kept[digits])) ++digits;
  std::size_t suffix = digits;
  while (suffix < kept.size() && is_letter(kept[suffix])) ++suffix;
  const bool plain = digits > prefix && suffix == kept.size();
  if (plain && suffix > digits) {
    return kept.substr(0, digits) +
           letters_of(letters_value(std::string_view(kept).substr(digits)) + k);
  }
  if (plain && prefix > 0) {
    return letters_of(letters_value(std::string_view(kept).substr(0, prefix)) + k) +
           kept.substr(prefix);
  }
  return kept + letters_of(k);
}

}  // namespace

// One slot per printed heading, holding its kept number or nothing; every slot gets a number, and
// the used set keeps each new number from matching a kept or earlier one.
std::vector<std::string> locked_scene_numbers(
    const std::vector<std::optional<std::string>>& locked) {
  std::vector<std::string> numbers(locked.size());
  std::unordered_set<std::string> used;
  for (const auto& number : locked) {
    if (number) used.insert(*number);
  }
  const auto first_kept = std::find_if(locked.begin(), locked.end(),
                                       [](const auto& number) { return number.has_value(); });
  if (first_kept == locked.end()) {
    // Nothing kept: the scenes count from 1.
    for (std::size_t i = 0; i < locked.size(); ++i) numbers[i] = std::to_string(i + 1);
    return numbers;
  }
  // New scenes before the first kept one letter in front of it, the last nearest it:
  // A1, B1, then 1.
  const std::size_t leading = static_cast<std::size_t>(first_kept - locked.begin());
  std::size_t step = 0;
  for (std::size_t i = 0; i < leading; ++i) {
    std::string candidate;
    do candidate = letters_of(++step) + **first_kept;
    while (used.contains(candidate));
    used.insert(candidate);
    numbers[i] = std::move(candidate);
  }
  const std::string* kept = nullptr;
  for (std::size_t i = leading; i < locked.size(); ++i) {
    if (locked[i]) {
      kept = &*locked[i];
      numbers[i] = *kept;
      // The step restarts at each kept number: new scenes after 5 become 5A and 5B, and after the
      // next kept 6 they start again at 6A.
      step = 0;
      continue;
    }
    std::string candidate;
    do candidate = number_after(*kept, ++step);
    while (used.contains(candidate));
    used.insert(candidate);
    numbers[i] = std::move(candidate);
  }
  return numbers;
}

std::string lettered_after(const std::string& kept, std::size_t k) {
  return number_after(kept, k);
}

// Lowercase #rrggbb: red 255, green 0 and blue 128 give #ff0080.
std::string color_text(const RevisionColor& color) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "#";
  for (const std::uint8_t part : {color.red, color.green, color.blue}) {
    text += kHex[part >> 4];
    text += kHex[part & 15];
  }
  return text;
}

RevisionSet revision_set(std::size_t index, int id, std::string date) {
  return RevisionSet{id, revision_set_name(index), color_text(revision_color(index)),
                     std::move(date)};
}

// Changed elements take the set's id as their revision, and the element after each deletion takes
// it as deleted_before. A deletion past the last element sets deleted_at_end, which is otherwise
// left as it was, and marks already on unchanged elements stay.
ElementList mark_changes(const ElementList& before, ElementList after, int set,
                         std::optional<int>& deleted_at_end) {
  const DraftChanges changes = changes_between(before, after);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (changes.changed[i]) after[i].revision = set;
  }
  for (const std::size_t at : changes.deleted_before) {
    if (at < after.size()) {
      after[at].deleted_before = set;
    } else {
      deleted_at_end = set;
    }
  }
  return after;
}

// One count per set, in the sets' order, of the script's elements (not its pad) marked with that
// set's id.
std::vector<std::size_t> marks_per_set(const Script& script) {
  std::vector<std::size_t> counts;
  if (!script.revisions) return counts;
  for (const RevisionSet& set : script.revisions->sets) {
    counts.push_back(static_cast<std::size_t>(
        std::count_if(script.elements.begin(), script.elements.end(),
                      [&](const Element& element) { return element.revision == set.id; })));
  }
  return counts;
}

// Expects the analysis to end with its object's closing brace, which is removed, and appends a
// revisions array of id, name, colour, date and marked count per set before closing it again.
// Without sets or analysis the text comes back as it was.
std::string with_revision_counts(std::string analysis_json, const Script& script) {
  if (!script.revisions || script.revisions->sets.empty() || analysis_json.empty()) {
    return analysis_json;
  }
  const std::vector<std::size_t> counts = marks_per_set(script);
  analysis_json.pop_back();  // the closing brace
  std::string& out = analysis_json;
  out += ",\"revisions\":[";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const RevisionSet& set = script.revisions->sets[i];
    if (i > 0) out += ',';
    out += "{\"id\":" + std::to_string(set.id) + ",\"name\":";
    append_json_string(out, set.name);
    out += ",\"color\":";
    append_json_string(out, set.color);
    out += ",\"date\":";
    append_json_string(out, set.date);
    out += ",\"marked\":" + std::to_string(counts[i]) + "}";
  }
  out += "]}";
  return analysis_json;
}

ElementList without_marks(ElementList elements) {
  for (Element& element : elements) {
    element.revision.reset();
    element.deleted_before.reset();
  }
  return elements;
}

bool is_omitted(const Element& heading) {
  return heading.type == ElementType::SceneHeading && to_upper(trim(heading.text)) == kOmitted;
}

namespace {

// The headings the printed script numbers, in order.
std::vector<std::size_t> printed_headings(const ElementList& elements) {
  std::vector<std::size_t> headings;
  const std::vector<bool> printed = printed_elements(elements);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (printed[i] && elements[i].type == ElementType::SceneHeading) headings.push_back(i);
  }
  return headings;
}

}  // namespace

// Outline entries with section 0 get their outline number written onto their element.
ElementList lock_scene_numbers(ElementList elements) {
  const std::vector<OutlineEntry> outline = script_outline(elements);
  for (const OutlineEntry& entry : outline) {
    if (entry.section == 0) elements[entry.element].number = entry.number;
  }
  return elements;
}

ElementList unlock_scene_numbers(ElementList elements) {
  std::erase_if(elements, [](const Element& element) { return is_omitted(element); });
  for (Element& element : elements) element.number.reset();
  return non_empty(std::move(elements));
}

ElementList number_new_scenes(ElementList elements) {
  const std::vector<std::size_t> headings = printed_headings(elements);
  std::vector<std::optional<std::string>> kept;
  kept.reserve(headings.size());
  bool missing = false;
  for (const std::size_t i : headings) {
    kept.push_back(elements[i].number);
    missing = missing || !elements[i].number;
  }
  // When every printed heading has a number the elements come back untouched; otherwise only the
  // missing numbers are filled.
  if (!missing) return elements;
  const std::vector<std::string> numbers = locked_scene_numbers(kept);
  for (std::size_t k = 0; k < headings.size(); ++k) {
    if (!kept[k]) elements[headings[k]].number = numbers[k];
  }
  return elements;
}

// When numbers are unlocked, the script's own elements come back and numbered is untouched. When
// locked, the result refers to numbered, which the caller must keep alive while using it.
const ElementList& printed_script_elements(const Script& script, ElementList& numbered) {
  if (!script.scene_numbers_locked) return script.elements;
  numbered = number_new_scenes(script.elements);
  return numbered;
}

ElementList keep_omitted_scenes(const ElementList& before, ElementList after) {
  std::unordered_set<std::string> present;
  for (const Element& element : after) {
    if (element.type == ElementType::SceneHeading && element.number)
      present.insert(*element.number);
  }
  // Where each missing scene goes back: after the scene of the last kept number before it
  // (that is, before the heading that follows that scene), else before the first heading.
  std::optional<std::string> previous;
  std::vector<std::pair<std::optional<std::string>, Element>> missing;
  for (const Element& element : before) {
    // Each numbered heading of before whose number is gone becomes an omitted heading with the
    // same number and id, tagged with the last number still present before it.
    if (element.type != ElementType::SceneHeading || !element.number) continue;
    if (present.contains(*element.number)) {
      previous = element.number;
      continue;
    }
    Element omitted;
    omitted.type = ElementType::SceneHeading;
    omitted.text = std::string(kOmitted);
    omitted.number = element.number;
    omitted.id = element.id;
    missing.emplace_back(previous, std::move(omitted));
  }
  if (missing.empty()) return after;
  ElementList out;
  out.reserve(after.size() + missing.size());
  std::size_t next = 0;
  // Writes the pending omissions tagged with this number, stopping at the first one with another
  // tag.
  const auto put_after = [&](const std::optional<std::string>& number) {
    while (next < missing.size() && missing[next].first == number) {
      out.push_back(std::move(missing[next].second));
      ++next;
    }
  };
  std::optional<std::string> scene;  // the last written number met in `after`
  for (Element& element : after) {
    if (element.type == ElementType::SceneHeading) {
      // At each heading the omissions tagged with the previous scene go in before it: with before
      // numbered 1, 2, 3 and after 1, 3, the omitted 2, tagged 1, lands just before heading 3.
      put_after(scene);
      if (element.number) scene = element.number;
    }
    out.push_back(std::move(element));
  }
  put_after(scene);
  // Any left over (their neighbour moved) go at the end, in order.
  for (; next < missing.size(); ++next) out.push_back(std::move(missing[next].second));
  return out;
}

}  // namespace fennel
