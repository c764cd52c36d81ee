// Final Draft XML (".fdx"): the writer produces a small document Final Draft opens;
// the reader parses the XML in whatever encoding the file declares, and a damaged file
// still yields what was read before the damage.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/model.h"

namespace fennel {

struct FdxFile {
  std::optional<std::string> title;     // absent when the file has no title page
  std::optional<TitlePage> title_page;  // cleaned; absent when empty
  ElementList elements;                 // languages unset, no ids
  bool damaged = false;                 // the XML broke off; the rest was not read
  // Revision sets, the scene number lock and the locked pages (`at` counts elements read).
  std::optional<Revisions> revisions;
  bool scene_numbers_locked = false;
  std::optional<std::vector<LockedPage>> locked_pages;
};

std::string write_fdx(const ElementList& elements, std::string_view title,
                      const std::optional<TitlePage>& title_page);
// The script with its revision sets (a RevisionID on every run), the marks, the scene number
// lock (new scenes written with their lettered numbers) and the locked pages.
std::string write_fdx(const Script& script);

// `bytes` as stored: UTF-8 unless a byte-order mark or the declaration says otherwise.
FdxFile read_fdx(std::string_view bytes);
// Text decoded already (UTF-8), whatever its declaration names.
FdxFile read_fdx_text(std::string_view text);

}  // namespace fennel
