#include "fennel/shell.h"

#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "shell_internal.h"

namespace fennel {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kBackupTargetFile = "backup-target.txt";
constexpr std::string_view kAutosaveFolder = "autosave";
constexpr std::string_view kAutosaveExtension = ".fountain";
constexpr std::string_view kDefaultName = "untitled.fountain";

Json ok_reply() {
  return Json{{"ok", true}};
}

Json ok_reply(Json data) {
  return Json{{"ok", true}, {"data", std::move(data)}};
}

Json failed_reply(std::string_view error) {
  return Json{{"ok", false}, {"error", error}};
}

// Payload fields are lenient: anything but a string reads as absent.
std::optional<std::string> text_field(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string text_field(const Json& payload, const char* key, std::string_view fallback) {
  return text_field(payload, key).value_or(std::string(fallback));
}

std::string label_of(const std::filesystem::path& target) {
  const std::filesystem::path name = target.filename();
  return lossy_utf8(name.empty() ? target.native() : name.native());
}

std::int64_t modified_ms(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

std::filesystem::path autosave_folder(const std::filesystem::path& data_folder) {
  return data_folder / kAutosaveFolder;
}

// The autosave path for an id, or nothing when the id is bad or the folder cannot be made.
std::optional<std::filesystem::path> autosave_path(const std::filesystem::path& data_folder,
                                                   std::string_view id) {
  if (!is_document_id(id)) return std::nullopt;
  const std::filesystem::path folder = autosave_folder(data_folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::nullopt;
  return folder / (std::string(id) + std::string(kAutosaveExtension));
}

}  // namespace

struct Shell::Handlers {
  static Json ready(Shell&, const Json&) { return ok_reply(); }

  static Json log(Shell& shell, const Json& payload) {
    shell.log_ << "[js:" << text_field(payload, "level", "info") << "] "
               << text_field(payload, "message", "") << '\n'
               << std::flush;
    return ok_reply();
  }

  static Json copy_text(Shell& shell, const Json& payload) {
    const std::string failure = shell.facilities_.copy_text(text_field(payload, "text", ""));
    return failure.empty() ? ok_reply() : failed_reply(failure);
  }

  static Json open_external(Shell& shell, const Json& payload) {
    const std::optional<std::string> url = text_field(payload, "url");
    if (!url || !(url->starts_with("https://") || url->starts_with("http://"))) {
      return failed_reply("not an http(s) url");
    }
    const std::string failure = shell.facilities_.open_external(*url);
    return failure.empty() ? ok_reply() : failed_reply(failure);
  }

  static Json save_file(Shell& shell, const Json& payload) {
    std::string bytes = text_field(payload, "contents", "");
    if (text_field(payload, "encoding") == "base64") {
      std::optional<std::string> decoded = decode_base64(bytes);
      if (!decoded) return failed_reply("could not decode the file");
      bytes = std::move(*decoded);
    }
    const SaveDialogAnswer answer =
        shell.facilities_.ask_save_location(text_field(payload, "suggestedName", kDefaultName));
    if (answer.cancelled) return ok_reply(Json{{"cancelled", true}});
    if (!answer.error.empty()) return failed_reply(answer.error);
    if (auto failure = write_whole_file(answer.path, bytes)) return failed_reply(*failure);
    return ok_reply(Json{{"cancelled", false}});
  }

  static Json backup_target(Shell& shell, const Json&) {
    const std::lock_guard lock(shell.backup_mutex_);
    const std::optional<std::filesystem::path> target = shell.load_backup_target_locked();
    if (!target) return ok_reply(Json::object());
    return ok_reply(Json{{"label", label_of(*target)}});
  }

  static Json backup_choose(Shell& shell, const Json& payload) {
    const SaveDialogAnswer answer =
        shell.facilities_.ask_save_location(text_field(payload, "suggestedName", kDefaultName));
    if (answer.cancelled) return ok_reply(Json::object());
    if (!answer.error.empty()) return failed_reply(answer.error);
    // Persisting is best effort: without it the choice lasts while the host runs.
    std::error_code ignored;
    std::filesystem::create_directories(shell.data_folder_, ignored);
    (void)write_whole_file(shell.data_folder_ / kBackupTargetFile, answer.path.native());
    {
      const std::lock_guard lock(shell.backup_mutex_);
      shell.backup_target_ = answer.path;
    }
    return ok_reply(Json{{"label", label_of(answer.path)}});
  }

  static Json backup_forget(Shell& shell, const Json&) {
    {
      const std::lock_guard lock(shell.backup_mutex_);
      shell.backup_target_.reset();
    }
    std::error_code ignored;
    std::filesystem::remove(shell.data_folder_ / kBackupTargetFile, ignored);
    return ok_reply();
  }

  static Json backup_write(Shell& shell, const Json& payload) {
    const std::lock_guard lock(shell.backup_mutex_);
    const std::optional<std::filesystem::path> target = shell.load_backup_target_locked();
    if (!target) return failed_reply("no backup file chosen");
    if (auto failure = replace_file_safely(*target, text_field(payload, "contents", ""))) {
      return failed_reply(*failure);
    }
    return ok_reply();
  }

  static Json autosave_write(Shell& shell, const Json& payload) {
    const auto path = autosave_path(shell.data_folder_, text_field(payload, "id", ""));
    if (!path) return failed_reply("bad document id");
    if (auto failure = replace_file_safely(*path, text_field(payload, "contents", ""))) {
      return failed_reply(*failure);
    }
    return ok_reply();
  }

  static Json autosave_read(Shell& shell, const Json& payload) {
    const auto path = autosave_path(shell.data_folder_, text_field(payload, "id", ""));
    std::optional<std::string> text;
    if (path) text = read_whole_file(*path);
    if (!text || !is_valid_utf8(*text)) return failed_reply("no autosave for that document");
    return ok_reply(Json{{"contents", std::move(*text)}});
  }

  static Json autosave_list(Shell& shell, const Json&) {
    struct Item {
      std::string id;
      std::string title;
      std::int64_t saved_at_ms;
      std::size_t size;
    };
    std::vector<Item> items;
    const std::filesystem::path folder = autosave_folder(shell.data_folder_);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
      const std::filesystem::path& path = entries->path();
      if (path.extension() != kAutosaveExtension) continue;
      const std::string id = path.stem().native();
      if (!is_valid_utf8(id)) continue;
      std::error_code kind_error;
      if (!entries->is_regular_file(kind_error)) continue;
      std::string text = read_whole_file(path).value_or(std::string());
      if (!is_valid_utf8(text)) text.clear();
      items.push_back({id, autosave_title(text), modified_ms(path), text.size()});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.saved_at_ms > b.saved_at_ms; });
    Json files = Json::array();
    for (const Item& item : items) {
      files.push_back(Json{{"id", item.id},
                           {"title", item.title},
                           {"savedAtMs", item.saved_at_ms},
                           {"size", item.size}});
    }
    return ok_reply(Json{{"files", std::move(files)}});
  }
};

Shell::Shell(std::filesystem::path data_folder, ShellFacilities& facilities, std::ostream& log)
    : data_folder_(std::move(data_folder)), facilities_(facilities), log_(log) {}

std::optional<std::filesystem::path> Shell::load_backup_target_locked() {
  if (!backup_target_) {
    const std::optional<std::string> text = read_whole_file(data_folder_ / kBackupTargetFile);
    if (text) {
      const std::string_view trimmed = trim_unicode_space(*text);
      if (!trimmed.empty()) backup_target_ = std::filesystem::path(trimmed);
    }
  }
  return backup_target_;
}

std::string shell_message_type(std::string_view message_json) {
  const Json message = Json::parse(message_json, nullptr, false);
  if (!message.is_object()) return {};
  const auto it = message.find("type");
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string Shell::call(std::string_view message_json) {
  using Handler = Json (*)(Shell&, const Json&);
  struct Route {
    std::string_view type;
    Handler handler;
  };
  static constexpr Route kRoutes[] = {
      {"ready", &Handlers::ready},
      {"log", &Handlers::log},
      {"copyText", &Handlers::copy_text},
      {"openExternal", &Handlers::open_external},
      {"saveFile", &Handlers::save_file},
      {"backup:target", &Handlers::backup_target},
      {"backup:choose", &Handlers::backup_choose},
      {"backup:forget", &Handlers::backup_forget},
      {"backup:write", &Handlers::backup_write},
      {"autosave:write", &Handlers::autosave_write},
      {"autosave:read", &Handlers::autosave_read},
      {"autosave:list", &Handlers::autosave_list},
  };

  Json reply;
  try {
    const Json message = Json::parse(message_json, nullptr, false);
    std::string type;
    Json payload = Json::object();
    if (message.is_object()) {
      if (const auto it = message.find("type"); it != message.end() && it->is_string()) {
        type = it->get<std::string>();
      }
      if (const auto it = message.find("payload"); it != message.end() && it->is_object()) {
        payload = *it;
      }
    }
    const auto route = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                    [&](const Route& r) { return r.type == type; });
    reply = route == std::end(kRoutes) ? failed_reply("unknown message type: " + type)
                                       : route->handler(*this, payload);
  } catch (const std::exception& error) {
    // Allocation or filesystem surprises still answer; the page must never see a raised failure.
    reply = failed_reply(error.what());
  }
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace fennel
