/*
 * Works out whether incoming text is a project file, a Final Draft document or Fountain, and reads
 * it into an OpenedText holding the script and flags for rejected, damaged or empty input.
 * open_file first turns raw bytes into UTF-8 text to classify them; Final Draft is then read from
 * the original bytes, everything else from the text. For Final Draft and Fountain, fill_read
 * supplies a title from the file name when the reader found none and a blank element list when it
 * found no elements; a project file keeps its own script as read.
 */
#include "fennel/open_text.h"

#include "fennel/fdx.h"
#include "fennel/fountain.h"
#include "fennel/project.h"
#include "fennel/text.h"
#include "text_scan.h"

namespace fennel {
namespace {

// ASCII letters, digits and underscore only, so "<FinalDraft>" or "<FinalDraft " passes while
// "<FinalDraft2" does not.
bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "<FinalDraft" as a whole word at the start, after white space and an XML declaration.
bool starts_like_final_draft(std::string_view text) {
  std::size_t i = skip_js_space(text, 0);
  if (text.substr(i, 5) == "<?xml") {
    const std::size_t end = text.find("?>", i + 5);
    // An XML declaration that never closes means the text is not taken as Final Draft.
    if (end == std::string_view::npos) return false;
    i = skip_js_space(text, end + 2);
  }
  constexpr std::string_view kTag = "<FinalDraft";
  if (text.substr(i, kTag.size()) != kTag) return false;
  i += kTag.size();
  // The tag ending the text counts as a match.
  return i >= text.size() || !is_word_byte(text[i]);
}

void fill_read(OpenedText& opened, std::string_view name, std::optional<std::string> title,
               std::optional<TitlePage> title_page, ElementList elements) {
  // Empty only when the reader found no title, no title page and no elements.
  opened.empty = !title && !title_page && elements.empty();
  // An absent or empty title falls back to the file name without its extension.
  opened.script.title = title && !title->empty() ? std::move(*title) : title_from_file_name(name);
  opened.script.title_page = std::move(title_page);
  // The script always gets at least one element.
  opened.script.elements = elements.empty() ? blank_elements() : std::move(elements);
}

// Moves the revision data out of file, so those fields must not be read from file afterwards.
void fill_revisions(OpenedText& opened, FdxFile& file) {
  opened.script.revisions = std::move(file.revisions);
  opened.script.scene_numbers_locked = file.scene_numbers_locked;
  opened.script.locked_pages = std::move(file.locked_pages);
}

}  // namespace

// Order decides ties: project content wins even in a file named .fdx, then an .fdx name in any
// case or a Final Draft opening, and anything else is read as Fountain.
TextKind classify_text(std::string_view name, std::string_view text) {
  if (is_project_file(name, text)) return TextKind::Project;
  if (ends_with_ignoring_case(name, ".fdx") || starts_like_final_draft(text)) {
    return TextKind::FinalDraft;
  }
  return TextKind::Fountain;
}

OpenedText open_text(std::string_view name, std::string_view text) {
  OpenedText opened;
  opened.kind = classify_text(name, text);
  switch (opened.kind) {
    case TextKind::Project: {
      auto file = read_project_file(text);
      // A rejected project returns with a message and the default script, and no title is filled
      // in.
      if (!file) {
        opened.rejected = true;
        opened.message = project_rejection_message(name);
        return opened;
      }
      opened.script = std::move(file->script);
      opened.history = std::move(file->history);
      opened.project_id = std::move(file->id);
      break;
    }
    case TextKind::FinalDraft: {
      FdxFile file = read_fdx_text(text);
      opened.damaged = file.damaged;
      fill_revisions(opened, file);
      fill_read(opened, name, std::move(file.title), std::move(file.title_page),
                std::move(file.elements));
      break;
    }
    case TextKind::Fountain: {
      FountainFile file = read_fountain_file(text);
      fill_read(opened, name, std::move(file.title), std::move(file.title_page),
                std::move(file.elements));
      break;
    }
  }
  return opened;
}

OpenedText open_file(std::string_view name, std::string bytes) {
  // Classifying the decoded text means a byte-order mark or another encoding does not hide the
  // Final Draft tag.
  const std::string text = text_from_bytes(bytes);
  if (classify_text(name, text) != TextKind::FinalDraft) {
    // Frees the byte buffer before reading, so the file is not held in memory twice.
    std::string().swap(bytes);
    return open_text(name, text);
  }
  OpenedText opened;
  opened.kind = TextKind::FinalDraft;
  // Reads from the original bytes rather than from the decoded text.
  FdxFile file = read_fdx(bytes);
  opened.damaged = file.damaged;
  fill_revisions(opened, file);
  fill_read(opened, name, std::move(file.title), std::move(file.title_page),
            std::move(file.elements));
  return opened;
}

// Drops the last extension: "draft.v2.fountain" gives "draft.v2", while "notes." and "notes" stay
// whole, and ".fountain" gives an empty title.
std::string title_from_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string project_rejection_message(std::string_view name) {
  std::string message(name);
  message +=
      " is not a .fennel file this version can read. It may have been written by a newer fennel.";
  return message;
}

// A leading UTF-8 byte-order mark is dropped; text that is not valid UTF-8 goes through
// decode_utf8 and encode_utf8.
std::string text_from_bytes(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // Most files are valid already; checking first spares decoding a long one whole.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return encode_utf8(decode_utf8(bytes));
}

}  // namespace fennel
