#include "fennel/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "file_testing.h"

namespace fennel {
namespace {

namespace fs = std::filesystem;
using testing_files::names_in;
using testing_files::read;
using testing_files::write;
using Json = nlohmann::ordered_json;

// The dialog, clipboard and opener, answering from a script and remembering what was asked.
struct ScriptedFacilities final : ShellFacilities {
  std::deque<SaveDialogAnswer> dialog_answers;  // empty: the user cancels
  std::vector<std::string> dialogs_shown;
  std::vector<std::string> copied;
  std::vector<std::string> opened;
  std::string failure;  // what the clipboard and opener answer

  SaveDialogAnswer ask_save_location(std::string_view suggested_name) override {
    dialogs_shown.emplace_back(suggested_name);
    if (dialog_answers.empty()) return {};
    SaveDialogAnswer answer = dialog_answers.front();
    dialog_answers.pop_front();
    return answer;
  }
  std::string copy_text(std::string_view text) override {
    copied.emplace_back(text);
    return failure;
  }
  std::string open_external(std::string_view url) override {
    opened.emplace_back(url);
    return failure;
  }
};

SaveDialogAnswer chosen(const fs::path& path) {
  return {false, path, {}};
}

void set_mtime_ms(const fs::path& path, std::int64_t ms) {
  const timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000},
                             {ms / 1000, (ms % 1000) * 1000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(testing::TempDir()) /
            ("fennel-shell-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    data_ = root_ / "config" / "com.fennel.test";
    shell_ = std::make_unique<Shell>(data_, facilities_, log_);
  }
  void TearDown() override { fs::remove_all(root_); }

  Json call(const Json& message) { return Json::parse(shell_->call(message.dump())); }
  Json call_text(std::string_view text) { return Json::parse(shell_->call(text)); }
  Json call(std::string_view type, Json payload) {
    return call(Json{{"type", type}, {"payload", std::move(payload)}});
  }
  fs::path autosave(std::string_view id) {
    return data_ / "autosave" / (std::string(id) + ".fountain");
  }
  // A fresh host on the same folder, as after a restart.
  void restart() { shell_ = std::make_unique<Shell>(data_, facilities_, log_); }

  fs::path root_;
  fs::path data_;
  ScriptedFacilities facilities_;
  std::ostringstream log_;
  std::unique_ptr<Shell> shell_;
};

const Json kOk = Json{{"ok", true}};
Json failed(std::string_view error) {
  return Json{{"ok", false}, {"error", error}};
}

TEST_F(ShellTest, UnknownTypesAreRefusedWithTheTypeNamed) {
  const struct {
    std::string_view message;
    std::string_view error;
  } cases[] = {
      {R"({"type":"Ready"})", "unknown message type: Ready"},
      {R"({"type":"autosave:delete","payload":{"id":"a"}})",
       "unknown message type: autosave:delete"},
      {R"({"payload":{}})", "unknown message type: "},
      {R"({"type":7})", "unknown message type: "},
      {R"(["ready"])", "unknown message type: "},
      {R"("ready")", "unknown message type: "},
      {R"(null)", "unknown message type: "},
      {R"({"type":"ready")", "unknown message type: "},  // not JSON at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_text(c.message), failed(c.error)) << c.message;
  }
}

TEST_F(ShellTest, ReadyAndLog) {
  EXPECT_EQ(call(Json{{"type", "ready"}}), kOk);
  EXPECT_EQ(call(Json{{"type", "ready"}, {"payload", "not an object"}}), kOk);

  EXPECT_EQ(call("log", Json{{"level", "warn"}, {"message", "disk nearly full"}}), kOk);
  EXPECT_EQ(call("log", Json{{"level", 3}}), failed("level must be a string"));
  EXPECT_EQ(call(Json{{"type", "log"}, {"payload", Json::array()}}), kOk);
  // Escape sequences reach the terminal as text: no cursor moves, colours or window titles.
  EXPECT_EQ(
      call("log", Json{{"level", "x\x1b[2J"},
                       {"message", "\x1b]0;owned\x07red\x1b[31m\r\nfake line\u009b1m\x7f\\ é"}}),
      kOk);
  EXPECT_EQ(
      log_.str(),
      "[js:warn] disk nearly full\n[js:info] \n"
      "[js:x\\x1B[2J] \\x1B]0;owned\\x07red\\x1B[31m\\x0D\\x0Afake line\\u009B1m\\x7F\\\\ é\n");
}

TEST_F(ShellTest, CopyTextHandsTheTextToTheClipboard) {
  EXPECT_EQ(call("copyText", Json{{"text", "INT. HOUSE"}}), kOk);
  EXPECT_EQ(call("copyText", Json{{"text", false}}), failed("text must be a string"));
  EXPECT_EQ(facilities_.copied, (std::vector<std::string>{"INT. HOUSE"}));
  facilities_.failure = "clipboard is busy";
  EXPECT_EQ(call("copyText", Json{{"text", "x"}}), failed("clipboard is busy"));
}

TEST_F(ShellTest, OpenExternalAcceptsOnlyLowerCaseHttpAndHttps) {
  const struct {
    Json url;
    bool accepted;
  } cases[] = {
      {"https://fennel.app/download", true},
      {"http://example.org", true},
      {"http://", true},
      {"HTTPS://fennel.app", false},
      {"mailto:someone@example.org", false},
      {"/home/writer/script.fountain", false},
      {"file:///etc/passwd", false},
      {" https://fennel.app", false},
      {42, false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    const Json reply = call("openExternal", Json{{"url", c.url}});
    EXPECT_EQ(reply, c.accepted ? kOk : failed("not an http(s) url")) << c.url;
  }
  EXPECT_EQ(call(Json{{"type", "openExternal"}}), failed("not an http(s) url"));
  EXPECT_EQ(facilities_.opened, (std::vector<std::string>{"https://fennel.app/download",
                                                          "http://example.org", "http://"}));
  facilities_.failure = "no browser";
  EXPECT_EQ(call("openExternal", Json{{"url", "https://x"}}), failed("no browser"));
}

TEST_F(ShellTest, SaveFileWritesWhereTheDialogPoints) {
  const fs::path text_file = root_ / "out" / "script.fountain";
  const fs::path pdf_file = root_ / "out" / "script.pdf";
  fs::create_directories(text_file.parent_path());
  write(text_file, "an older, longer file that must be truncated");

  facilities_.dialog_answers = {chosen(text_file), chosen(pdf_file)};
  EXPECT_EQ(call("saveFile", Json{{"suggestedName", "Night.fountain"},
                                  {"contents", "Title: Night\n"},
                                  {"encoding", "utf-8"}}),
            (Json{{"ok", true}, {"value", {{"cancelled", false}}}}));
  EXPECT_EQ(read(text_file), "Title: Night\n");

  EXPECT_EQ(call("saveFile", Json{{"suggestedName", "Night.pdf"},
                                  {"contents", "JVBERi0x\nLjcK"},
                                  {"encoding", "base64"}}),
            (Json{{"ok", true}, {"value", {{"cancelled", false}}}}));
  EXPECT_EQ(read(pdf_file), "%PDF-1.7\n");
  EXPECT_EQ(names_in(text_file.parent_path()),
            (std::set<std::string>{"script.fountain", "script.pdf"}));

  // Cancelled is a success that says so; defaults fill the fields left out.
  EXPECT_EQ(call("saveFile", Json{{"contents", ""}}),
            (Json{{"ok", true}, {"value", {{"cancelled", true}}}}));
  EXPECT_EQ(facilities_.dialogs_shown,
            (std::vector<std::string>{"Night.fountain", "Night.pdf", "untitled.fountain"}));
}

TEST_F(ShellTest, SaveFileFailures) {
  // Undecodable Base64 fails before any dialog opens.
  for (const std::string_view text : {"not base64", "a", "aG=VsbG8=", "TQ"}) {
    EXPECT_EQ(call("saveFile", Json{{"contents", text}, {"encoding", "base64"}}),
              failed("could not decode the file"))
        << text;
  }
  EXPECT_TRUE(facilities_.dialogs_shown.empty());

  facilities_.dialog_answers = {SaveDialogAnswer{false, {}, "not a local file"},
                                chosen(root_ / "missing-folder" / "x.fountain")};
  EXPECT_EQ(call("saveFile", Json{{"contents", "x"}}), failed("not a local file"));
  const Json reply = call("saveFile", Json{{"contents", "x"}});
  EXPECT_EQ(reply["ok"], false);
  EXPECT_NE(reply["error"].get<std::string>().find("No such file or directory"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "missing-folder"));
}

TEST_F(ShellTest, BadDocumentIdsWriteNothing) {
  for (const std::string_view id :
       {"../a", "..", "/", "a/b", ".", "a.b", "script.v2", "", "é", "a b", "a\\b", "a\nb"}) {
    EXPECT_FALSE(is_document_id(id)) << id;
    EXPECT_EQ(call("autosave:write", Json{{"id", id}, {"contents", "x"}}),
              failed("bad document id"))
        << id;
    EXPECT_EQ(call("autosave:read", Json{{"id", id}}), failed("no autosave for that document"));
  }
  EXPECT_EQ(call("autosave:write", Json{{"id", 12}, {"contents", "x"}}), failed("bad document id"));
  EXPECT_EQ(call(Json{{"type", "autosave:write"}}), failed("bad document id"));
  // Nothing was written anywhere: not in the folder, not beside it.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  }

  EXPECT_TRUE(is_document_id("0b6f2c52-3c1e-4f7a-9d1e-2a6c5b7d8e90"));
  EXPECT_TRUE(is_document_id("A_z-9"));
}

TEST_F(ShellTest, AutosaveWriteReadRoundTrip) {
  const std::string id = "0b6f2c52-3c1e-4f7a-9d1e-2a6c5b7d8e90";
  const std::string text = "Title: இரவு\r\n\r\nINT. வீடு - NIGHT\r\n";
  EXPECT_EQ(call("autosave:write", Json{{"id", id}, {"contents", text}}), kOk);
  EXPECT_EQ(read(autosave(id)), text);
  EXPECT_EQ(call("autosave:write", Json{{"id", id}, {"contents", "shorter"}}), kOk);
  EXPECT_EQ(call("autosave:read", Json{{"id", id}}),
            (Json{{"ok", true}, {"value", {{"contents", "shorter"}}}}));
  EXPECT_EQ(names_in(autosave(id).parent_path()), std::set<std::string>{id + ".fountain"});

  EXPECT_EQ(call("autosave:read", Json{{"id", "never-written"}}),
            failed("no autosave for that document"));
  write(autosave("latin1"), "caf\xE9");
  EXPECT_EQ(call("autosave:read", Json{{"id", "latin1"}}),
            failed("the autosave for that document is not UTF-8"));
}

// The list names a file by the first "Title:" line among its first eight, whatever the Fountain
// reader would make of the lines around it.
TEST_F(ShellTest, AutosaveTitles) {
  const struct {
    std::string_view text;
    std::string_view title;
  } cases[] = {
      {"Title: Night\n\nINT. HOUSE - NIGHT\n", "Night"},
      {"Credit: x\nAuthor: y\nTitle:   The Long Night  \n", "The Long Night"},
      {"\n\nTitle:   The Long Night  \n\nINT. HOUSE\n", "The Long Night"},
      {"INT. HOUSE - NIGHT\n\nTitle: in the body\n", "in the body"},
      {"Title:The Long Night\r\nAuthor: y\r\n", "The Long Night"},
      {"Title:\u3000\u00A0Wide space\u2003\n", "Wide space"},
      {"Title: Night", "Night"},
      {"Title:   \nAuthor: y\nTitle: second\n", "untitled"},
      {"title: lower case\n", "untitled"},
      {" Title: indented\n", "untitled"},
      {"1\n2\n3\n4\n5\n6\n7\nTitle: eighth\n", "eighth"},
      {"1\n2\n3\n4\n5\n6\n7\n8\nTitle: ninth\n", "untitled"},
      {"", "untitled"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(autosave_title(c.text), c.title) << c.text;
  }
}

TEST_F(ShellTest, AutosaveListRules) {
  EXPECT_EQ(call(Json{{"type", "autosave:list"}}),
            (Json{{"ok", true}, {"value", {{"files", Json::array()}}}}));

  write(autosave("old"), "Title: Old One\n");
  const std::string newest = "Credit: by\nTitle:   The Long Night  \nAuthor: A\n\nINT. HOUSE\n";
  write(autosave("new"), newest);
  write(autosave("mid"), "no title here\n");
  write(autosave("bad bytes"), "Title: caf\xE9\n");  // not UTF-8: read as empty
  write(autosave("new").parent_path() / "new.fountain.tmp", "Title: leftover\n");
  write(autosave("new").parent_path() / "notes.txt", "Title: notes\n");
  write(autosave("new").parent_path() / "upper.FOUNTAIN", "Title: upper\n");
  // Planted things are passed over, and the pipe does not stall the list.
  write(root_ / "outside.txt", "Title: secret\n");
  fs::create_symlink(root_ / "outside.txt", autosave("linked"));
  ASSERT_EQ(::mkfifo(autosave("pipe").c_str(), 0600), 0);
  fs::create_directories(autosave("folder"));
  set_mtime_ms(autosave("old"), 1'000'000'000'123);
  set_mtime_ms(autosave("mid"), 1'700'000'000'000);
  set_mtime_ms(autosave("new"), 1'800'000'000'999);
  set_mtime_ms(autosave("bad bytes"), 1'700'000'000'000);

  const Json files = call(Json{{"type", "autosave:list"}})["value"]["files"];
  ASSERT_EQ(files.size(), 4u) << files.dump();
  EXPECT_EQ(files[0], (Json{{"id", "new"},
                            {"title", "The Long Night"},
                            {"savedAtMs", 1'800'000'000'999},
                            {"size", newest.size()}}));
  EXPECT_EQ(
      files[3],
      (Json{{"id", "old"}, {"title", "Old One"}, {"savedAtMs", 1'000'000'000'123}, {"size", 15}}));
  // Equal times keep the folder's own order, whatever it is; the id rule does not apply here.
  std::vector<std::string> tied{files[1]["id"], files[2]["id"]};
  std::sort(tied.begin(), tied.end());
  EXPECT_EQ(tied, (std::vector<std::string>{"bad bytes", "mid"}));
  for (const Json& file : {files[1], files[2]}) {
    EXPECT_EQ(file["title"], "untitled");
    EXPECT_EQ(file["savedAtMs"], 1'700'000'000'000);
    EXPECT_EQ(file["size"], file["id"] == "mid" ? 14 : 0);
  }

  set_mtime_ms(autosave("old"), -5000);  // before 1970
  EXPECT_EQ(call(Json{{"type", "autosave:list"}})["value"]["files"][3]["savedAtMs"], 0);
}

TEST_F(ShellTest, AutosaveFolderFailuresSayWhatFailed) {
  // The data folder is a file: nothing can be created there, and every call says so.
  fs::create_directories(data_.parent_path());
  write(data_, "not a folder");
  for (const Json& message :
       {Json{{"type", "autosave:list"}},
        Json{{"type", "autosave:write"}, {"payload", {{"id", "a"}, {"contents", "x"}}}},
        Json{{"type", "autosave:read"}, {"payload", {{"id", "a"}}}},
        Json{{"type", "autosave:discard"}, {"payload", {{"id", "a"}}}}}) {
    const Json reply = call(message);
    EXPECT_EQ(reply["ok"], false) << message;
    EXPECT_NE(reply["error"].get<std::string>().find(data_.string()), std::string::npos) << reply;
  }
  EXPECT_EQ(read(data_), "not a folder");
}

// A link in the autosave folder's place, or in a file's place inside it, never takes a write
// or a read outside the real folder, and a pipe never stalls the host.
TEST_F(ShellTest, AutosaveStaysInsideItsRealFolder) {
  const fs::path outside = root_ / "elsewhere";
  write(outside / "passwd", "root:x:0:0\n");
  write(autosave("x").parent_path() / "keep", "");
  fs::create_symlink(outside / "passwd", autosave("linked"));
  ASSERT_EQ(::mkfifo(autosave("fifo").c_str(), 0600), 0);

  auto pending = std::async(std::launch::async, [&] {
    return std::vector<Json>{call("autosave:read", Json{{"id", "linked"}}),
                             call("autosave:read", Json{{"id", "fifo"}}),
                             call("autosave:write", Json{{"id", "linked"}, {"contents", "x"}}),
                             call("autosave:write", Json{{"id", "fifo"}, {"contents", "x"}})};
  });
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "a call is waiting on the pipe";
  for (const Json& reply : pending.get()) {
    EXPECT_EQ(reply["ok"], false) << reply;
    EXPECT_NE(reply["error"].get<std::string>().find("not a regular file"), std::string::npos)
        << reply;
  }
  EXPECT_EQ(read(outside / "passwd"), "root:x:0:0\n");
  EXPECT_TRUE(fs::is_symlink(autosave("linked")));

  // The folder itself replaced by a link to elsewhere: refused, nothing written there.
  fs::remove_all(autosave("x").parent_path());
  fs::create_symlink(outside, data_ / "autosave");
  const Json reply = call("autosave:write", Json{{"id", "passwd"}, {"contents", "owned"}});
  EXPECT_EQ(reply["ok"], false);
  EXPECT_NE(reply["error"].get<std::string>().find("not a folder"), std::string::npos) << reply;
  EXPECT_EQ(call("autosave:read", Json{{"id", "passwd"}})["ok"], false);
  EXPECT_EQ(call(Json{{"type", "autosave:list"}})["ok"], false);
  EXPECT_EQ(read(outside / "passwd"), "root:x:0:0\n");
  EXPECT_EQ(names_in(outside), std::set<std::string>{"passwd"});
}

TEST_F(ShellTest, WrongPayloadTypesWriteNothing) {
  const fs::path mirror = root_ / "mirror.fountain";
  facilities_.dialog_answers = {chosen(mirror)};
  ASSERT_EQ(call(Json{{"type", "backup:choose"}})["ok"], true);
  facilities_.dialog_answers = {chosen(root_ / "saved.fountain")};
  const struct {
    std::string_view type;
    Json payload;
    std::string_view error;
  } cases[] = {
      {"autosave:write", {{"id", "a"}, {"contents", 123}}, "contents must be a string"},
      {"autosave:write", {{"id", "a"}, {"contents", Json::object()}}, "contents must be a string"},
      {"autosave:write", {{"id", "a"}}, "contents is missing"},
      {"backup:write", Json::object(), "contents is missing"},
      {"backup:write", {{"contents", Json::object()}}, "contents must be a string"},
      {"backup:write", {{"contents", Json::array({"a"})}}, "contents must be a string"},
      {"backup:write", {{"contents", false}}, "contents must be a string"},
      {"saveFile", {{"contents", 5}}, "contents must be a string"},
      {"saveFile", {{"contents", "x"}, {"suggestedName", 5}}, "suggestedName must be a string"},
      {"saveFile", {{"contents", "eA=="}, {"encoding", true}}, "encoding must be a string"},
      {"backup:choose", {{"suggestedName", Json::object()}}, "suggestedName must be a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.type, c.payload), failed(c.error)) << c.type << " " << c.payload;
  }
  EXPECT_EQ(call(Json{{"type", "backup:write"}, {"payload", "text"}}),
            failed("contents is missing"));
  EXPECT_EQ(facilities_.dialogs_shown, std::vector<std::string>{"untitled.fountain"});
  EXPECT_FALSE(fs::exists(mirror));
  EXPECT_FALSE(fs::exists(root_ / "saved.fountain"));
  EXPECT_FALSE(fs::exists(autosave("a")));
}

TEST_F(ShellTest, DiscardMovesAnAutosaveAsideAndNeverDeletes) {
  ASSERT_EQ(call("autosave:write", Json{{"id", "old"}, {"contents", "Title: One\n"}}), kOk);
  ASSERT_EQ(call("autosave:write", Json{{"id", "kept"}, {"contents", "Title: Kept\n"}}), kOk);
  EXPECT_EQ(call("autosave:discard", Json{{"id", "old"}}), kOk);
  const Json files = call(Json{{"type", "autosave:list"}})["value"]["files"];
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["id"], "kept");
  EXPECT_EQ(read(data_ / "discarded" / "old.fountain"), "Title: One\n");

  // The same id autosaved and discarded again keeps both discarded texts.
  ASSERT_EQ(call("autosave:write", Json{{"id", "old"}, {"contents", "Title: Two\n"}}), kOk);
  EXPECT_EQ(call("autosave:discard", Json{{"id", "old"}}), kOk);
  EXPECT_EQ(read(data_ / "discarded" / "old.fountain"), "Title: One\n");
  EXPECT_EQ(read(data_ / "discarded" / "old-2.fountain"), "Title: Two\n");

  EXPECT_EQ(call("autosave:discard", Json{{"id", "old"}}), failed("no autosave for that document"));
  EXPECT_EQ(call("autosave:discard", Json{{"id", "../kept"}}), failed("bad document id"));
  EXPECT_EQ(call("autosave:discard", Json{{"id", 7}}), failed("bad document id"));
  EXPECT_TRUE(fs::exists(autosave("kept")));
}

TEST_F(ShellTest, BackupTargetLifeCycle) {
  const Json no_target = Json{{"ok", true}, {"value", Json::object()}};
  const fs::path mirror = root_ / "mirror" / "Night Draft.fountain";
  fs::create_directories(mirror.parent_path());

  EXPECT_EQ(call(Json{{"type", "backup:target"}}), no_target);
  EXPECT_EQ(call("backup:write", Json{{"contents", "x"}}), failed("no backup file chosen"));

  // Cancelling the dialog changes nothing.
  EXPECT_EQ(call(Json{{"type", "backup:choose"}}), no_target);
  EXPECT_EQ(facilities_.dialogs_shown, std::vector<std::string>{"untitled.fountain"});
  EXPECT_EQ(call(Json{{"type", "backup:target"}}), no_target);

  facilities_.dialog_answers = {chosen(mirror)};
  const Json labelled = Json{{"ok", true}, {"value", {{"label", "Night Draft.fountain"}}}};
  EXPECT_EQ(call("backup:choose", Json{{"suggestedName", "Night.fountain"}}), labelled);
  EXPECT_FALSE(fs::exists(mirror));  // choosing does not create the file
  EXPECT_EQ(read(data_ / "backup-target.txt"), mirror.string());
  EXPECT_EQ(call(Json{{"type", "backup:target"}}), labelled);

  EXPECT_EQ(call("backup:write", Json{{"contents", "Title: A\n"}}), kOk);
  EXPECT_EQ(read(mirror), "Title: A\n");

  // A restarted host finds the target in its file and goes on mirroring without asking.
  restart();
  EXPECT_EQ(call("backup:write", Json{{"contents", "Title: B\n"}}), kOk);
  EXPECT_EQ(read(mirror), "Title: B\n");
  EXPECT_EQ(names_in(mirror.parent_path()), std::set<std::string>{"Night Draft.fountain"});

  EXPECT_EQ(call(Json{{"type", "backup:forget"}}), kOk);
  EXPECT_FALSE(fs::exists(data_ / "backup-target.txt"));
  EXPECT_EQ(call(Json{{"type", "backup:target"}}), no_target);
  EXPECT_EQ(call("backup:write", Json{{"contents", "C"}}), failed("no backup file chosen"));
  EXPECT_EQ(read(mirror), "Title: B\n");                  // the mirror itself stays
  EXPECT_EQ(call(Json{{"type", "backup:forget"}}), kOk);  // forgetting twice is fine
}

TEST_F(ShellTest, BackupTargetFileIsReadTrimmedAndRetriedWhileAbsent) {
  const fs::path mirror = root_ / "m.fountain";
  EXPECT_EQ(call(Json{{"type", "backup:target"}}), (Json{{"ok", true}, {"value", Json::object()}}));
  // Written after a first miss: the next call tries the file again.
  write(data_ / "backup-target.txt", "  " + mirror.string() + "\r\n");
  EXPECT_EQ(call(Json{{"type", "backup:target"}}),
            (Json{{"ok", true}, {"value", {{"label", "m.fountain"}}}}));
  EXPECT_EQ(call("backup:write", Json{{"contents", "x"}}), kOk);
  EXPECT_EQ(read(mirror), "x");

  restart();
  write(data_ / "backup-target.txt", " \n\t");
  EXPECT_EQ(call(Json{{"type", "backup:target"}}), (Json{{"ok", true}, {"value", Json::object()}}));
}

TEST_F(ShellTest, BackupChooseSurvivesAnUnwritableDataFolder) {
  fs::create_directories(data_.parent_path());
  write(data_, "a file where the folder should be");
  facilities_.dialog_answers = {chosen(root_ / "b.fountain"), SaveDialogAnswer{false, {}, "no"}};
  EXPECT_EQ(call(Json{{"type", "backup:choose"}}),
            (Json{{"ok", true}, {"value", {{"label", "b.fountain"}}}}));
  EXPECT_EQ(call("backup:write", Json{{"contents", "kept in memory"}}), kOk);
  EXPECT_EQ(read(root_ / "b.fountain"), "kept in memory");
  // A location that is not a path fails and leaves the target as it was.
  EXPECT_EQ(call(Json{{"type", "backup:choose"}}), failed("no"));
  EXPECT_EQ(call(Json{{"type", "backup:target"}}),
            (Json{{"ok", true}, {"value", {{"label", "b.fountain"}}}}));
}

// A write that runs out of room part-way (the file-size limit stands in for a full disk) must
// leave the writer's file whole, whichever call wrote it, and nothing beside it.
TEST_F(ShellTest, AFailedWriteKeepsTheOldFile) {
  const fs::path saved = root_ / "out" / "script.fountain";
  const fs::path mirror = root_ / "out" / "mirror.fountain";
  write(saved, "Title: Saved\n");
  write(mirror, "Title: Mirrored\n");
  ASSERT_EQ(::chmod(mirror.c_str(), 0600), 0);
  ASSERT_EQ(call("autosave:write", Json{{"id", "half-way"}, {"contents", "Title: Kept\n"}}), kOk);
  facilities_.dialog_answers = {chosen(mirror), chosen(saved)};
  ASSERT_EQ(call(Json{{"type", "backup:choose"}})["ok"], true);

  rlimit saved_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(100000, 'x');
  const std::vector<Json> replies = {
      call("autosave:write", Json{{"id", "half-way"}, {"contents", big}}),
      call("backup:write", Json{{"contents", big}}),
      call("saveFile", Json{{"contents", big}}),
  };
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  signal(SIGXFSZ, old_handler);

  for (const Json& reply : replies) {
    EXPECT_EQ(reply["ok"], false);
    EXPECT_NE(reply["error"].get<std::string>().find("File too large"), std::string::npos) << reply;
  }
  EXPECT_EQ(read(autosave("half-way")), "Title: Kept\n");
  EXPECT_EQ(read(mirror), "Title: Mirrored\n");
  EXPECT_EQ(read(saved), "Title: Saved\n");
  EXPECT_EQ(names_in(saved.parent_path()),
            (std::set<std::string>{"script.fountain", "mirror.fountain"}));
  EXPECT_EQ(names_in(autosave("x").parent_path()), std::set<std::string>{"half-way.fountain"});

  // Once there is room again the mirror is replaced and keeps its permissions.
  EXPECT_EQ(call("backup:write", Json{{"contents", "Title: Next\n"}}), kOk);
  EXPECT_EQ(read(mirror), "Title: Next\n");
  struct stat info {};
  ASSERT_EQ(::stat(mirror.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ShellTest, BackupWritesThroughALinkAndRefusesAFolder) {
  const fs::path real = root_ / "real" / "draft.fountain";
  write(real, "old");
  fs::create_symlink(real, root_ / "link.fountain");
  facilities_.dialog_answers = {chosen(root_ / "link.fountain"), chosen(root_ / "bk.fountain")};
  ASSERT_EQ(call(Json{{"type", "backup:choose"}})["ok"], true);
  EXPECT_EQ(call("backup:write", Json{{"contents", "new"}}), kOk);
  EXPECT_EQ(read(real), "new");
  EXPECT_TRUE(fs::is_symlink(root_ / "link.fountain"));

  // A folder in the target's place: refused, and nothing is left beside it.
  fs::create_directories(root_ / "bk.fountain" / "inside");
  ASSERT_EQ(call(Json{{"type", "backup:choose"}})["ok"], true);
  EXPECT_EQ(call("backup:write", Json{{"contents", "x"}})["ok"], false);
  EXPECT_TRUE(fs::is_directory(root_ / "bk.fountain" / "inside"));
  EXPECT_EQ(names_in(root_),
            (std::set<std::string>{"real", "link.fountain", "bk.fountain", "config"}));
}

TEST(ApplicationDataFolder, FollowsXdgConfigHome) {
  EXPECT_EQ(application_data_folder("/tmp/cfg", "/home/w", "com.fennel.app"),
            fs::path("/tmp/cfg/com.fennel.app"));
  EXPECT_EQ(application_data_folder("", "/home/w", "com.fennel.app"),
            fs::path("/home/w/.config/com.fennel.app"));
  EXPECT_EQ(application_data_folder("relative/cfg", "/home/w", "com.fennel.app"),
            fs::path("/home/w/.config/com.fennel.app"));
}

TEST(ShellMessageType, ReadsOnlyStringTypes) {
  EXPECT_EQ(shell_message_type(R"({"type":"ready"})"), "ready");
  EXPECT_EQ(shell_message_type(R"({"type":1})"), "");
  EXPECT_EQ(shell_message_type("{"), "");
}

}  // namespace
}  // namespace fennel
