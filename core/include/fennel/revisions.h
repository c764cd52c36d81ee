// Production drafts: the colours revision pages go out in, what changed between two drafts, and
// the numbers new scenes take once the scene numbers are locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/model.h"

namespace fennel {

// One colour of the sequence revision pages are printed on.
struct RevisionColor {
  std::string_view name;  // "Blue"
  std::uint8_t red, green, blue;
};

// The industry's order: each reissue takes the next colour; after Cherry the sequence starts
// again as "Double White", "Double Blue" …, then "Triple White" ….
inline constexpr RevisionColor kRevisionColors[] = {
    {"White", 0xff, 0xff, 0xff},  {"Blue", 0x8e, 0xb8, 0xe5},   {"Pink", 0xf4, 0xa7, 0xc3},
    {"Yellow", 0xf5, 0xe0, 0x5a}, {"Green", 0x8f, 0xcf, 0x8a},  {"Goldenrod", 0xda, 0xa5, 0x20},
    {"Buff", 0xe8, 0xcf, 0x8f},   {"Salmon", 0xf5, 0x8f, 0x7a}, {"Cherry", 0xd2, 0x3b, 0x5a},
};
inline constexpr std::size_t kRevisionColorCount = std::size(kRevisionColors);

// The colour of the set at `index` in the sequence (0 is White, 9 Double White).
const RevisionColor& revision_color(std::size_t index);
// Its name: "Blue", "Double White", "Triple Pink".
std::string revision_set_name(std::size_t index);

// What changed from one draft to the next, element by element in order: the longest common
// subsequence of elements equal in type, text and dual mark is kept; every other element of
// the new draft was inserted or changed.
struct DraftChanges {
  // One flag per element of the new draft.
  std::vector<bool> changed;
  // Where elements of the old draft went with nothing in their place: the index of the new
  // draft's element they stood before (the new draft's size when they stood at its end),
  // ascending, each once.
  std::vector<std::size_t> deleted_before;
};
DraftChanges changes_between(const ElementList& before, const ElementList& after);

// The numbers new scenes take once the numbers are locked: `locked` holds one entry per scene
// heading in order, its kept number or nothing for a scene added since. Kept numbers stay;
// new scenes letter on from the kept number before them ("12" → "12A", "12B"; "12A" → "12B"),
// and new scenes before the first kept number letter in front of it ("A1", "B1").
std::vector<std::string> locked_scene_numbers(
    const std::vector<std::optional<std::string>>& locked);

// The k-th (from 1) number lettered on after a kept one: "12" → "12A", "12A" → "12B",
// "A1" → "B1".
std::string lettered_after(const std::string& kept, std::size_t k);

// The set at `index` of the sequence as a script keeps it: its name and colour ("#8eb8e5").
RevisionSet revision_set(std::size_t index, int id, std::string date);
// "#8eb8e5" for the colour.
std::string color_text(const RevisionColor& color);

// The new draft with every inserted or changed element marked with `set` (marks it had stay
// on the others) and `deleted_before` on each element that elements were deleted before.
// A deletion at the very end sets `deleted_at_end`.
ElementList mark_changes(const ElementList& before, ElementList after, int set,
                         std::optional<int>& deleted_at_end);

// How many elements each set marks, in the order of the script's sets.
std::vector<std::size_t> marks_per_set(const Script& script);
// An analysis as JSON (an object) with "revisions" added when the script has sets: each set's
// id, name, colour and date and how many elements it marks.
std::string with_revision_counts(std::string analysis_json, const Script& script);
// The elements without revision marks.
ElementList without_marks(ElementList elements);

// The text a locked scene keeps when it is deleted.
inline constexpr std::string_view kOmitted = "OMITTED";
bool is_omitted(const Element& heading);

// Every printed heading with its current printed number written on it.
ElementList lock_scene_numbers(ElementList elements);
// Written numbers cleared and the omitted scenes gone: the scenes count from 1 again.
ElementList unlock_scene_numbers(ElementList elements);
// The numbers locked scenes print with: each printed heading without a written number takes
// the one locked_scene_numbers gives it. Elements without such headings come back as given.
ElementList number_new_scenes(ElementList elements);
// The elements as the printed forms take them: the script's own, or, with the scene numbers
// locked, a numbered copy made in `numbered` in which new scenes carry their lettered numbers.
// An unlocked script is not copied: a long script's elements are tens of megabytes.
const ElementList& printed_script_elements(const Script& script, ElementList& numbered);
// Locked scenes of `before` missing from `after` come back into it as omitted headings with
// their numbers, after the scene that preceded them.
ElementList keep_omitted_scenes(const ElementList& before, ElementList after);

}  // namespace fennel
