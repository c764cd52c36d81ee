// Fountain text: the body writer and reader (elements only, with the language
// sidecar beside the text) and the file writer and reader (title page block,
// continued cues, scene numbers).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/model.h"

namespace fennel {

// Languages travel beside the text, keyed by element position counted from 0.
// Revision marks travel the same way; a script's sets and locks go with the sidecar a whole
// script is written with.
struct Sidecar {
  std::map<std::size_t, std::string> lang;
  std::map<std::size_t, int> revision;
  std::map<std::size_t, int> deleted_before;
  std::optional<Revisions> revisions;
  bool scene_numbers_locked = false;
  std::optional<std::vector<LockedPage>> locked_pages;  // `at` counts written positions
  // The script's own spelling words, where the body text carries a whole script (a share).
  std::vector<std::string> words;
};

struct FountainBody {
  std::string text;
  Sidecar sidecar;
};

// The sidecar's positions count every element written, including an empty dialogue,
// which the text carries only as an empty line.
FountainBody write_fountain_body(const ElementList& elements);

// The title page block alone: "Title" and then the fields in canonical order, without a
// final line feed; empty when every value is blank.
std::string write_title_page_block(std::string_view title, const std::optional<TitlePage>& page);

// What the ".fountain" export, the mirror and the autosave write; languages are dropped.
std::string write_fountain_file(const ElementList& elements, std::string_view title,
                                const std::optional<TitlePage>& title_page, bool scene_numbers);

// Total: any text reads as a (possibly empty) list, with fresh ids. Languages come from
// `sidecar` when one is given; text with a sidecar is taken to be the body writer's, so
// the positions of empty dialogues (skipped on reading) are still counted.
ElementList read_fountain_body(std::string_view text, const Sidecar* sidecar = nullptr);

struct FountainFile {
  std::optional<std::string> title;     // none when the file names no title
  std::optional<TitlePage> title_page;  // cleaned; none when empty
  ElementList elements;                 // languages unset, fresh ids
};

FountainFile read_fountain_file(std::string_view text);

}  // namespace fennel
