#include "fennel/shell.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "fennel/base64.h"
#include "fennel/files.h"
#include "fennel/text.h"

namespace fennel {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kBackupTargetFile = "backup-target.txt";
constexpr std::string_view kAutosaveFolder = "autosave";
constexpr std::string_view kDiscardedFolder = "discarded";
constexpr std::string_view kAutosaveExtension = ".fountain";
constexpr std::string_view kDefaultName = "untitled.fountain";
constexpr std::string_view kNoAutosave = "no autosave for that document";
constexpr std::string_view kBadId = "bad document id";

Json ok_reply() {
  return Json{{"ok", true}};
}

Json ok_reply(Json value) {
  return Json{{"ok", true}, {"value", std::move(value)}};
}

Json failed_reply(std::string_view error) {
  return Json{{"ok", false}, {"error", error}};
}

// A payload field that should be text: absent takes the fallback (or, without one, is refused),
// and a value of any other type is refused rather than read as empty, so a confused caller can
// never blank a file.
struct TextField {
  std::string value;
  std::optional<std::string> refusal;
};

TextField text_field(const Json& payload, const char* key,
                     std::optional<std::string_view> fallback) {
  const auto it = payload.find(key);
  if (it == payload.end() || it->is_null()) {
    if (fallback) return {std::string(*fallback), std::nullopt};
    return {{}, std::string(key) + " is missing"};
  }
  if (!it->is_string()) return {{}, std::string(key) + " must be a string"};
  return {it->get<std::string>(), std::nullopt};
}

std::string label_of(const std::filesystem::path& target) {
  const std::filesystem::path name = target.filename();
  return valid_utf8(name.empty() ? target.native() : name.native());
}

std::string autosave_name(std::string_view id) {
  return std::string(id) + std::string(kAutosaveExtension);
}

}  // namespace

struct Shell::Handlers {
  static Json ready(Shell&, const Json&) { return ok_reply(); }

  static Json log(Shell& shell, const Json& payload) {
    const TextField level = text_field(payload, "level", "info");
    const TextField message = text_field(payload, "message", "");
    if (level.refusal) return failed_reply(*level.refusal);
    if (message.refusal) return failed_reply(*message.refusal);
    shell.log_ << "[js:" << escape_for_log(level.value) << "] " << escape_for_log(message.value)
               << '\n'
               << std::flush;
    return ok_reply();
  }

  static Json copy_text(Shell& shell, const Json& payload) {
    const TextField text = text_field(payload, "text", "");
    if (text.refusal) return failed_reply(*text.refusal);
    const std::string failure = shell.facilities_.copy_text(text.value);
    return failure.empty() ? ok_reply() : failed_reply(failure);
  }

  static Json open_external(Shell& shell, const Json& payload) {
    const TextField url = text_field(payload, "url", "");
    if (url.refusal || !(url.value.starts_with("https://") || url.value.starts_with("http://"))) {
      return failed_reply("not an http(s) url");
    }
    const std::string failure = shell.facilities_.open_external(url.value);
    return failure.empty() ? ok_reply() : failed_reply(failure);
  }

  static Json save_file(Shell& shell, const Json& payload) {
    const TextField name = text_field(payload, "suggestedName", kDefaultName);
    const TextField contents = text_field(payload, "contents", std::nullopt);
    const TextField encoding = text_field(payload, "encoding", "");
    for (const TextField* field : {&name, &contents, &encoding}) {
      if (field->refusal) return failed_reply(*field->refusal);
    }
    std::string bytes = contents.value;
    if (encoding.value == "base64") {
      std::optional<std::string> decoded = decode_base64(bytes);
      if (!decoded) return failed_reply("could not decode the file");
      bytes = std::move(*decoded);
    }
    const SaveDialogAnswer answer = shell.facilities_.ask_save_location(name.value);
    if (answer.cancelled) return ok_reply(Json{{"cancelled", true}});
    if (!answer.error.empty()) return failed_reply(answer.error);
    if (Result<void> written = write_file_atomically(answer.path, bytes); !written) {
      return failed_reply(written.error());
    }
    return ok_reply(Json{{"cancelled", false}});
  }

  static Json backup_target(Shell& shell, const Json&) {
    const std::lock_guard lock(shell.backup_mutex_);
    const std::optional<std::filesystem::path> target = shell.load_backup_target_locked();
    if (!target) return ok_reply(Json::object());
    return ok_reply(Json{{"label", label_of(*target)}});
  }

  static Json backup_choose(Shell& shell, const Json& payload) {
    const TextField name = text_field(payload, "suggestedName", kDefaultName);
    if (name.refusal) return failed_reply(*name.refusal);
    const SaveDialogAnswer answer = shell.facilities_.ask_save_location(name.value);
    if (answer.cancelled) return ok_reply(Json::object());
    if (!answer.error.empty()) return failed_reply(answer.error);
    // Persisting is best effort: without it the choice lasts while the host runs.
    std::error_code ignored;
    std::filesystem::create_directories(shell.data_folder_, ignored);
    (void)write_file_atomically(shell.data_folder_ / kBackupTargetFile, answer.path.native());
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
    const TextField contents = text_field(payload, "contents", std::nullopt);
    if (contents.refusal) return failed_reply(*contents.refusal);
    const std::lock_guard lock(shell.backup_mutex_);
    const std::optional<std::filesystem::path> target = shell.load_backup_target_locked();
    if (!target) return failed_reply("no backup file chosen");
    if (Result<void> written = write_file_atomically(*target, contents.value); !written) {
      return failed_reply(written.error());
    }
    return ok_reply();
  }

  static Json autosave_write(Shell& shell, const Json& payload) {
    const TextField id = text_field(payload, "id", "");
    if (id.refusal || !is_document_id(id.value)) return failed_reply(kBadId);
    const TextField contents = text_field(payload, "contents", std::nullopt);
    if (contents.refusal) return failed_reply(*contents.refusal);
    const Result<Folder> folder = Folder::open(shell.data_folder_, kAutosaveFolder);
    if (!folder) return failed_reply(folder.error());
    if (Result<void> written = folder->replace(autosave_name(id.value), contents.value); !written) {
      return failed_reply(written.error());
    }
    return ok_reply();
  }

  static Json autosave_read(Shell& shell, const Json& payload) {
    const TextField id = text_field(payload, "id", "");
    if (id.refusal || !is_document_id(id.value)) return failed_reply(kNoAutosave);
    const Result<Folder> folder = Folder::open(shell.data_folder_, kAutosaveFolder);
    if (!folder) return failed_reply(folder.error());
    bool missing = false;
    Result<std::string> text = folder->read(autosave_name(id.value), &missing);
    if (missing) return failed_reply(kNoAutosave);
    if (!text) return failed_reply(text.error());
    if (!is_valid_utf8(*text)) return failed_reply("the autosave for that document is not UTF-8");
    return ok_reply(Json{{"contents", std::move(*text)}});
  }

  static Json autosave_discard(Shell& shell, const Json& payload) {
    const TextField id = text_field(payload, "id", "");
    if (id.refusal || !is_document_id(id.value)) return failed_reply(kBadId);
    const Result<Folder> autosaves = Folder::open(shell.data_folder_, kAutosaveFolder);
    if (!autosaves) return failed_reply(autosaves.error());
    const Result<Folder> discarded = Folder::open(shell.data_folder_, kDiscardedFolder);
    if (!discarded) return failed_reply(discarded.error());
    bool missing = false;
    if (Result<void> moved = autosaves->move_into(autosave_name(id.value), *discarded, &missing);
        !moved) {
      return failed_reply(missing ? std::string(kNoAutosave) : moved.error());
    }
    return ok_reply();
  }

  static Json autosave_list(Shell& shell, const Json&) {
    struct Item {
      std::string id;
      std::string title;
      std::int64_t saved_at_ms;
      std::size_t size;
    };
    const Result<Folder> folder = Folder::open(shell.data_folder_, kAutosaveFolder);
    if (!folder) return failed_reply(folder.error());
    const Result<std::vector<Folder::Entry>> entries = folder->regular_files();
    if (!entries) return failed_reply(entries.error());
    std::vector<Item> items;
    for (const Folder::Entry& entry : *entries) {
      const std::filesystem::path name(entry.name);
      if (name.extension() != kAutosaveExtension) continue;
      const std::string id = name.stem().native();
      if (!is_valid_utf8(id)) continue;
      Result<std::string> read = folder->read(entry.name);
      std::string text = read ? std::move(*read) : std::string();
      if (!is_valid_utf8(text)) text.clear();
      items.push_back({id, autosave_title(text), entry.modified_ms, text.size()});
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
    const Result<std::string> text = read_regular_file(data_folder_ / kBackupTargetFile);
    if (text) {
      const std::string_view trimmed = trim(*text);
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
      {"autosave:discard", &Handlers::autosave_discard},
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

std::filesystem::path application_data_folder(std::string_view xdg_config_home,
                                              std::string_view home, std::string_view app_id) {
  // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
  const std::filesystem::path xdg(xdg_config_home);
  if (!xdg_config_home.empty() && xdg.is_absolute()) return xdg / app_id;
  return std::filesystem::path(home) / ".config" / app_id;
}

bool is_document_id(std::string_view id) {
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::string autosave_title(std::string_view text) {
  // Only the head of the file is looked at, and only a line that starts "Title:" exactly: the
  // list must name a file cheaply and the same way whatever the rest of it holds.
  constexpr int kLinesLooked = 8;
  constexpr std::string_view kKey = "Title:";
  std::size_t start = 0;
  for (int line = 0; line < kLinesLooked && start <= text.size(); ++line) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view row = text.substr(start, end - start);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (row.starts_with(kKey)) {
      const std::string_view rest = trim(row.substr(kKey.size()));
      return rest.empty() ? std::string("untitled") : std::string(rest);
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return "untitled";
}

std::string escape_for_log(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escape[8];
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_code_point(text, pos);
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      out += escape;
    } else if (c >= 0x80 && c <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

}  // namespace fennel
