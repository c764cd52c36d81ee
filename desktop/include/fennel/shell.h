#pragma once

// The shell calls: the one protocol between the page and the desktop host. Everything here is
// plain C++ over files and strings; the window layer hands it JSON text and sends back the reply.

#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace fennel {

// What the save dialog answered: cancelled, a path, or a location that is not a path (error set).
struct SaveDialogAnswer {
  bool cancelled = true;
  std::filesystem::path path;
  std::string error;
};

// The desktop facilities a call may need. The app implements them with GTK; tests script them.
class ShellFacilities {
 public:
  virtual ~ShellFacilities() = default;
  // Modal save-as dialog proposing `suggested_name`; returns once the user has decided.
  virtual SaveDialogAnswer ask_save_location(std::string_view suggested_name) = 0;
  // Each returns an empty text on success, else the facility's description of the failure.
  virtual std::string copy_text(std::string_view text) = 0;
  virtual std::string open_external(std::string_view url) = 0;
};

// Answers shell calls. Owns the backup target, the host's only mutable state, behind its lock.
class Shell {
 public:
  Shell(std::filesystem::path data_folder, ShellFacilities& facilities, std::ostream& log);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // One call: the message as JSON text in, the reply object as JSON text out. Never throws;
  // every failure is a reply with "ok" false.
  std::string call(std::string_view message_json);

  const std::filesystem::path& data_folder() const { return data_folder_; }

 private:
  struct Handlers;
  friend struct Handlers;

  std::optional<std::filesystem::path> load_backup_target_locked();

  std::filesystem::path data_folder_;
  ShellFacilities& facilities_;
  std::ostream& log_;
  std::mutex backup_mutex_;
  std::optional<std::filesystem::path> backup_target_;
};

// The message's "type" when it is a string, else empty.
std::string shell_message_type(std::string_view message_json);

// $XDG_CONFIG_HOME (when set and absolute) or <home>/.config, joined with the application id.
std::filesystem::path application_data_folder(std::string_view xdg_config_home,
                                              std::string_view home, std::string_view app_id);

// An id names an autosave file only when it is non-empty ASCII letters, digits, '-' and '_'.
bool is_document_id(std::string_view id);

// The title an autosave list shows: the title the Fountain reader finds, trimmed; "untitled"
// when there is none or it is blank.
std::string autosave_title(std::string_view text);

// Text for one line of a terminal: control characters (C0, DEL, C1) and the backslash are
// written as escapes, so a page cannot move the cursor, recolour or retitle the terminal.
std::string escape_for_log(std::string_view text);

}  // namespace fennel
