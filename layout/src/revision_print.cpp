// What a script's revision sets and locks ask of its printed pages.

#include <algorithm>

#include "fennel/engine.h"
#include "fennel/revisions.h"

namespace fennel {

std::optional<RevisionChoice> revision_choice_from(std::string_view key) {
  // Any other key, including these words in another case, yields nullopt.
  if (key == "current") return RevisionChoice::Current;
  if (key == "all") return RevisionChoice::All;
  if (key == "none") return RevisionChoice::None;
  return std::nullopt;
}

std::string revision_header(const RevisionSet& set) {
  std::string header = set.name + " Rev.";
  // "2026-12-16" prints as 16/12/2026; any other written date as it is.
  const std::string& date = set.date;
  // A date counts as year-month-day when it is ten characters of digits and dashes, with dashes at
  // offsets 4 and 7; its parts are then reordered day/month/year. An empty date leaves just the
  // name and " Rev.".
  const bool iso = date.size() == 10 && date[4] == '-' && date[7] == '-' &&
                   std::all_of(date.begin(), date.end(),
                               [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
  if (iso) {
    header += ' ' + date.substr(8, 2) + '/' + date.substr(5, 2) + '/' + date.substr(0, 4);
  } else if (!date.empty()) {
    header += ' ' + date;
  }
  return header;
}

std::optional<RevisionMarks> revision_marks(const Script& script, RevisionChoice choice) {
  if (!script.revisions || choice == RevisionChoice::None) return std::nullopt;
  const Revisions& revisions = *script.revisions;
  RevisionMarks marks;
  marks.current = revisions.current;
  for (const RevisionSet& set : revisions.sets) {
    // With Current, only sets whose id equals the current id are chosen; if none matches, the list
    // stays empty and nullopt is returned.
    const bool chosen = choice == RevisionChoice::All || set.id == revisions.current;
    if (chosen) marks.sets.push_back(set.id);
    // If several sets share the current id, the last of them names the header.
    if (set.id == revisions.current) marks.header = revision_header(set);
  }
  if (marks.sets.empty()) return std::nullopt;
  // The end deletion is kept only when its set is among the chosen ones.
  if (revisions.deleted_at_end && std::find(marks.sets.begin(), marks.sets.end(),
                                            *revisions.deleted_at_end) != marks.sets.end()) {
    marks.deleted_at_end = revisions.deleted_at_end;
  }
  return marks;
}

LayoutOptions script_layout_options(const Script& script, LayoutOptions options,
                                    RevisionChoice choice) {
  // Marks always replace the caller's, even with nullopt; locked pages only when the script has
  // some; numbers turn on if either side asks.
  options.marks = revision_marks(script, choice);
  if (script.locked_pages) options.locked_pages = *script.locked_pages;
  options.numbers = options.numbers || script.scene_numbers_locked;
  return options;
}

std::vector<LockedPage> lock_pages(const ElementList& elements, const LayoutResult& result) {
  std::vector<LockedPage> locked;
  locked.reserve(result.pages.size());
  for (const Page& page : result.pages) {
    if (!page.start_element) continue;
    LockedPage kept;
    kept.number = page.label.empty() ? std::to_string(page.number) : page.label;
    // A page that holds folded pages is locked as the one it was first.
    if (const std::size_t dash = kept.number.find('-'); dash != std::string::npos) {
      kept.number.resize(dash);
    }
    kept.at = *page.start_element;
    kept.id = elements[kept.at].id;
    kept.line = page.start_line;
    locked.push_back(std::move(kept));
  }
  return locked;
}

}  // namespace fennel
