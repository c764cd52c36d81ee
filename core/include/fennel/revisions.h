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

}  // namespace fennel
