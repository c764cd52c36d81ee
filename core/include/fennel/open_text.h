// Classifying and reading a text opened from a file or handed over by another window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fennel/json_shapes.h"
#include "fennel/model.h"

namespace fennel {

enum class TextKind { Project, FinalDraft, Fountain };

TextKind classify_text(std::string_view name, std::string_view text);

struct OpenedText {
  TextKind kind = TextKind::Fountain;
  // A project file the reader rejected: nothing is to be created, `message` says why.
  bool rejected = false;
  std::string message;
  // A Final Draft file whose markup broke off: what came before the damage was read.
  bool damaged = false;
  // The file gave no title, title page or element (the script is then the blank one).
  bool empty = false;
  Script script;
  std::vector<HistoryEntry> history;      // project files only
  std::optional<std::string> project_id;  // project files only: the file's own id
};

OpenedText open_text(std::string_view name, std::string_view text);

// A file's bytes as stored. A Final Draft file goes to its reader as it is, so that
// UTF-16 and the encoding its declaration names are honoured; anything else is read
// as the text `text_from_bytes` gives. The bytes are taken, and let go of before a
// long script is read.
OpenedText open_file(std::string_view name, std::string bytes);

// The name without its last extension: a final dot and the non-dots after it.
std::string title_from_file_name(std::string_view name);

// "<name> is not a .fennel file this version can read. It may have been written by a newer fennel."
std::string project_rejection_message(std::string_view name);

// The text of a file as the page reads it: a leading byte-order mark dropped and
// malformed UTF-8 replaced by U+FFFD.
std::string text_from_bytes(std::string_view bytes);

}  // namespace fennel
