// The self-test: the real window, driven from inside the page. Each stage runs when the one
// before it has answered, since the page, the dialogs and the window manager all answer
// asynchronously on the event loop.

#include "self_test.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/shell.h"
#include "window_facts.h"

namespace fennel {

// Script text that puts an empty array on window.__fennelViolations and appends one "directive
// blocked URI" entry per content-security-policy violation the page reports; kBridgeCheck reads
// this array, treats a missing one as empty, then empties it before provoking violations of its
// own.
const char* const kSelfTestViolationRecorder = R"JS(
window.__fennelViolations = [];
document.addEventListener("securitypolicyviolation", (event) => {
  window.__fennelViolations.push(event.violatedDirective + " blocked " + (event.blockedURI || "an inline script"));
});
)JS";

namespace {

// Body of an async page function that receives platform, version and origin as arguments from
// start_checks and returns a JSON array of problem texts, empty when all is well. The autosave
// wait polls up to 100 times at 100 ms (about 10 s) and the spelling wait up to 150 times (about
// 15 s); both count against the run's overall timeout.
constexpr const char* kBridgeCheck = R"JS(
const problems = [];
const s = window.__FENNEL_SHELL__;
if (!s) return JSON.stringify(["window.__FENNEL_SHELL__ is missing"]);
const expect = (what, actual, wanted) => {
  if (actual !== wanted) {
    problems.push(what + " is " + JSON.stringify(actual) + ", expected " + JSON.stringify(wanted));
  }
};
expect("platform", s.platform, platform);
expect("version", s.version, version);
expect("apiBase", s.apiBase, origin);
expect("linkBase", s.linkBase, origin);
expect("typeof call", typeof s.call, "function");
for (const flag of ["saveFile", "copyText", "openExternal", "backupFile", "autosaveFile", "saveBinary"]) {
  expect("capabilities." + flag, s.capabilities && s.capabilities[flag], true);
}
const ready = await s.call({ type: "ready" });
expect("reply to ready: ok", ready && ready.ok, true);
const wrong = await s.call({ type: "Ready" });
expect("reply to Ready: ok", wrong && wrong.ok, false);
expect("reply to Ready: error", wrong && wrong.error, "unknown message type: Ready");
let refused = false;
try { await s.call(); } catch (error) { refused = true; }
expect("call() without msg refused", refused, true);
const text = async (path) => (await fetch(path)).text();
const index = await text("/index.html");
expect("a share-link path answered with index.html", (await text("/s/AbC_12-x")) === index, true);
expect("an unknown path answered with index.html", (await text("/no/such/file")) === index, true);
expect("/pulse answered like /pulse.html", (await text("/pulse")) === (await text("/pulse.html")), true);
await document.fonts.ready;
for (const face of document.fonts) {
  if (face.status === "error") problems.push("font " + face.family + " did not load");
}
for (const violation of window.__fennelViolations || []) {
  problems.push("content security policy: " + violation);
}
window.__fennelViolations = [];
try { await fetch("https://example.org/"); } catch (error) {}
await new Promise((resolve) => setTimeout(resolve, 100));
expect("a fetch from a foreign origin blocked by connect-src",
       window.__fennelViolations.some((v) => v.startsWith("connect-src")), true);
let evalBlocked = false;
try { (0, eval)("1"); } catch (error) { evalBlocked = true; }
expect("eval blocked by the content security policy", evalBlocked, true);
// The page's autosave reaches the host: opening a script writes its file at once.
window.dispatchEvent(new CustomEvent("fennel:shell", { detail: { type: "menu:new-script" } }));
let files = [];
for (let i = 0; i < 100 && files.length === 0; i++) {
  await new Promise((resolve) => setTimeout(resolve, 100));
  const listed = await s.call({ type: "autosave:list" });
  files = (listed && listed.value && listed.value.files) || [];
}
expect("autosave files after opening a new script", files.length, 1);
// Spelling runs in a worker of its own, which fetches its module and the English dictionary
// from the asset table: a misspelt word is underlined.
window.dispatchEvent(new CustomEvent("fennel:shell", { detail: { type: "open-fountain",
  payload: { name: "spelling.fountain", text: "INT. HOUSE - DAY\n\nA recieved letter.\n" } } }));
let marked = [];
for (let i = 0; i < 150 && marked.length === 0; i++) {
  await new Promise((resolve) => setTimeout(resolve, 100));
  marked = [...document.querySelectorAll(".script-page .fm-misspelt")].map((s) => s.textContent);
}
expect("the words underlined by the spelling worker", marked.join(), "recieved");
return JSON.stringify(problems);
)JS";

}  // namespace

// Stages in the order a run passes through them. Timers and callbacks compare the stage to ignore
// work that is no longer current, and stage_name turns it into what a timeout or an early close
// was waiting for.
enum class Stage {
  kLoading,
  kChecking,
  kFacilities,
  kTitle,
  kEmptyTitle,
  kSize,
  kReloading,
  kSnapshot,
  kTyping,
  kClosing,
  kDone
};

// State of one run, shared by every callback through a reference or raw pointer. SelfTest owns it
// through a unique_ptr, so its address stays fixed while timers and asynchronous calls hold it.
struct SelfTestRun {
  SelfTestWindow window;
  // Starts as a failure, so a run that never reaches finish_self_test reports 1.
  int exit_code = 1;
  std::string screenshot;
  Stage stage = Stage::kLoading;
  // Set by each "ready" from the page and cleared just before a reload.
  bool ready = false;
  // Lets accept_save_dialog tell its first tick with a visible dialog, which picks the folder,
  // from later ticks, which press Save.
  bool dialog_folder_set = false;
  // Index into kTypedBeforeClosing of the next character to type.
  std::size_t keys_sent = 0;
  // Checks append here and the run carries on; finish_self_test passes only if the list is empty.
  std::vector<std::string> problems;
};

namespace {

// A call of a function in the page, and what follows its reply.
struct PageCall {
  // The PageCall is created with new in call_page and deleted in the completion callback, so this
  // reference must outlive the call.
  SelfTestRun& test;
  const char* what;  // names the call in the problem recorded when it fails
  // Called once per call, with the reply, or with null after a problem naming `what` has been
  // recorded.
  void (*then)(SelfTestRun&, JSCValue* reply);
};

// Calls `script` in the page with `arguments` (a dictionary). `then` gets the reply, or null
// once the failure has been recorded.
void call_page(SelfTestRun& test, const char* script, GVariant* arguments, const char* what,
               void (*then)(SelfTestRun&, JSCValue*)) {
  // The PageCall rides along as user data; the callback takes it back into a unique_ptr, so it is
  // freed on success and on failure alike.
  webkit_web_view_call_async_javascript_function(
      test.window.view, script, -1, arguments, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<PageCall> call(static_cast<PageCall*>(data));
        GError* error = nullptr;
        // A null value means the call failed and `error` has been set.
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          call->test.problems.push_back(std::string(call->what) + " failed: " + error->message);
          g_clear_error(&error);
        }
        // The reply is released after `then` returns, so a `then` that wants to keep it must take
        // its own reference.
        call->then(call->test, value);
        if (value != nullptr) g_object_unref(value);
      },
      new PageCall{test, what, then});
}

// The timeout and the window closing can both arrive here; the kDone guard makes the first of them
// decide the result and print it.
void finish_self_test(SelfTestRun& test) {
  if (test.stage == Stage::kDone) return;
  test.stage = Stage::kDone;
  if (test.problems.empty()) {
    std::cout << "self-test passed\n";
    test.exit_code = 0;
  } else {
    // One line per problem, each prefixed with "self-test: ", on standard output.
    for (const std::string& problem : test.problems) std::cout << "self-test: " << problem << "\n";
    test.exit_code = 1;
  }
  std::cout.flush();
  gtk_main_quit();
}

void start_typing(SelfTestRun& test);

// Without a screenshot path it goes straight to typing. Otherwise it saves the visible region as a
// PNG and goes on to typing whether or not that worked, recording any failure.
void take_snapshot(SelfTestRun& test) {
  test.stage = Stage::kSnapshot;
  if (test.screenshot.empty()) {
    start_typing(test);
    return;
  }
  webkit_web_view_get_snapshot(
      test.window.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Only the run is needed here, so it is passed directly rather than in a heap-allocated
        // step.
        SelfTestRun& t = *static_cast<SelfTestRun*>(data);
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (surface == nullptr) {
          t.problems.push_back(std::string("snapshot failed: ") + error->message);
          g_clear_error(&error);
        } else {
          if (cairo_surface_write_to_png(surface, t.screenshot.c_str()) != CAIRO_STATUS_SUCCESS) {
            t.problems.push_back("could not write " + t.screenshot);
          }
          cairo_surface_destroy(surface);
        }
        start_typing(t);
      },
      &test);
}

// Runs `script` in the page and continues with `next` once it has answered.
void run_in_page(SelfTestRun& test, const std::string& script, void (*next)(SelfTestRun&)) {
  // Carries the run and the next stage from the evaluation callback to the 300 ms timer; ownership
  // passes between them through release() and a unique_ptr.
  struct Step {
    SelfTestRun* test;
    void (*next)(SelfTestRun&);
  };
  // The script's value is discarded; only a failure is recorded, and `next` runs after the delay
  // either way.
  webkit_web_view_evaluate_javascript(
      test.window.view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Step> step(static_cast<Step*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          step->test->problems.push_back(std::string("script failed: ") + error->message);
          g_clear_error(&error);
        } else {
          g_object_unref(value);
        }
        // The title reaches the window through a posted message; give it a moment to land.
        g_timeout_add(
            300,
            [](gpointer raw) -> gboolean {
              // Takes back the Step released to the timer, so it is freed once `next` has run.
              std::unique_ptr<Step> s(static_cast<Step*>(raw));
              s->next(*s->test);
              return G_SOURCE_REMOVE;
            },
            step.release());
      },
      new Step{&test, next});
}

// A null title can never match; it is shown as an empty string in the recorded problem.
void expect_window_title(SelfTestRun& test, std::string_view wanted) {
  const char* title = gtk_window_get_title(test.window.window);
  if (title == nullptr || wanted != title) {
    test.problems.push_back("window title is \"" + std::string(title != nullptr ? title : "") +
                            "\", expected \"" + std::string(wanted) + "\"");
  }
}

// Reached only from on_page_ready while the stage is kReloading.
void after_reload_ready(SelfTestRun& test) {
  // The page could only say "ready" again if the bridge was back before its scripts ran.
  take_snapshot(test);
}

// With `exact`, both dimensions must equal the wanted size; otherwise each must be at least as
// large. For example, a wanted width of 800 with an allocated width of 810 fails the exact check
// but passes the other.
void expect_view_size(SelfTestRun& test, std::string_view when, bool exact, int width, int height) {
  const int w = gtk_widget_get_allocated_width(GTK_WIDGET(test.window.view));
  const int h = gtk_widget_get_allocated_height(GTK_WIDGET(test.window.view));
  if (exact ? (w != width || h != height) : (w < width || h < height)) {
    test.problems.push_back(std::string(when) + ": the page is " + std::to_string(w) + " x " +
                            std::to_string(h) + ", expected " + (exact ? "" : "at least ") +
                            std::to_string(width) + " x " + std::to_string(height));
  }
}

// The stage is set before the reload so that the next page_ready goes to after_reload_ready rather
// than starting the checks again.
void reload_page(SelfTestRun& test) {
  test.stage = Stage::kReloading;
  test.ready = false;
  webkit_web_view_reload(test.window.view);
}

// Runs 500 ms after the window was asked for half its minimum size; the view should still be at
// least the minimum. The window is then put back to its start size, which is not checked again,
// before the reload.
void check_minimum_size(SelfTestRun& test) {
  expect_view_size(test, "after shrinking the window", false, kMinWindowWidth, kMinWindowHeight);
  gtk_window_resize(test.window.window, kWindowWidth, kWindowHeight);
  reload_page(test);
}

// Checks the exact start size first, then asks for half of each minimum dimension (integer
// division), a size the window must not accept.
void check_restored_title(SelfTestRun& test) {
  test.stage = Stage::kSize;
  expect_view_size(test, "at start", true, kWindowWidth, kWindowHeight);
  gtk_window_resize(test.window.window, kMinWindowWidth / 2, kMinWindowHeight / 2);
  g_timeout_add(
      500,
      [](gpointer data) -> gboolean {
        check_minimum_size(*static_cast<SelfTestRun*>(data));
        return G_SOURCE_REMOVE;
      },
      &test);
}

// After the page's title is set to '' the window should fall back to kInitialWindowTitle; the
// page's own title, saved by start_title_checks, is then put back.
void check_empty_title(SelfTestRun& test) {
  expect_window_title(test, kInitialWindowTitle);
  run_in_page(test, "document.title = window.__fennelSelfTestRunTitle; true", check_restored_title);
}

// The check mark is not ASCII, so the title has to survive the trip from page to window intact.
void check_title(SelfTestRun& test) {
  expect_window_title(test, "Self-test \u2713 title");
  test.stage = Stage::kEmptyTitle;
  run_in_page(test, "document.title = ''; true", check_empty_title);
}

// Saves the page's current title in window.__fennelSelfTestRunTitle so that check_empty_title can
// restore it.
void start_title_checks(SelfTestRun& test) {
  test.stage = Stage::kTitle;
  run_in_page(test,
              "window.__fennelSelfTestRunTitle = document.title; "
              "document.title = 'Self-test \u2713 title'; true",
              check_title);
}

// Async page function given `name`; its saveFile call opens the save dialog that
// accept_save_dialog answers. It returns both replies as one JSON array.
constexpr const char* kFacilitiesCheck = R"JS(
const s = window.__FENNEL_SHELL__;
const saved = await s.call({ type: "saveFile", payload: { suggestedName: name, contents: "Title: Self-test\n" } });
const copied = await s.call({ type: "copyText", payload: { text: "copied by the self-test" } });
return JSON.stringify([saved, copied]);
)JS";

// The name suggested to the save dialog and then read back from the data folder.
constexpr const char* kSelfTestRunFile = "self-test.fountain";

// Plays the user in the save dialog: picks the scratch folder, then presses Save until the
// dialog has gone (the chooser ignores Save while it is still loading the folder).
gboolean accept_save_dialog(gpointer data) {
  // Repeats every 200 ms until the stage leaves kFacilities, then removes itself.
  SelfTestRun& test = *static_cast<SelfTestRun*>(data);
  if (test.stage != Stage::kFacilities) return G_SOURCE_REMOVE;
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    // If several visible choosers are open, the last one listed is used.
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      dialog = GTK_WIDGET(item->data);
    }
  }
  g_list_free(windows);
  // No dialog yet: keep polling.
  if (dialog == nullptr) return G_SOURCE_CONTINUE;
  // Save keeps being pressed on every later tick, since a press made while the folder is still
  // loading is ignored.
  if (!test.dialog_folder_set) {
    const std::string folder = test.window.shell->data_folder().string();
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
    test.dialog_folder_set = true;
  } else {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  }
  return G_SOURCE_CONTINUE;
}

// The timer is started before the page call because saveFile does not answer until the dialog has
// been dealt with.
void check_facilities(SelfTestRun& test) {
  test.stage = Stage::kFacilities;
  g_timeout_add(200, accept_save_dialog, &test);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "name", "s", kSelfTestRunFile);
  call_page(
      test, kFacilitiesCheck, g_variant_dict_end(&arguments), "save dialog check",
      [](SelfTestRun& t, JSCValue* value) {
        if (value != nullptr) {
          gchar* text = jsc_value_to_string(value);
          const std::string replies = text != nullptr ? text : "";
          g_free(text);
          // Key order is the web view's business, so compare what the page would read.
          if (replies.find("\"cancelled\":false") == std::string::npos ||
              replies.find("\"ok\":false") != std::string::npos) {
            t.problems.push_back("saveFile and copyText through the window answered " + replies);
          }
        }
        // The file is checked whatever the replies said, because the test chose both the folder
        // and the name.
        const std::filesystem::path saved = t.window.shell->data_folder() / kSelfTestRunFile;
        std::ifstream in(saved, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        if (content.str() != "Title: Self-test\n") {
          t.problems.push_back("the save dialog did not write " + saved.string());
        }
        // Waiting for the clipboard runs a nested main loop until it answers.
        gchar* clipboard = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        if (clipboard == nullptr || std::string_view(clipboard) != "copied by the self-test") {
          t.problems.push_back("the clipboard does not hold the copied text");
        }
        g_free(clipboard);
        // The run goes on after failures, so one run reports every problem it meets.
        start_title_checks(t);
      });
}

// The dictionary entries become the platform, version and origin arguments that kBridgeCheck
// compares with the bridge.
void start_checks(SelfTestRun& test) {
  test.stage = Stage::kChecking;
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "platform", "s", std::string(kPlatform).c_str());
  g_variant_dict_insert(&arguments, "version", "s", FENNEL_VERSION);
  g_variant_dict_insert(&arguments, "origin", "s", FENNEL_SERVICE_ORIGIN);
  call_page(
      test, kBridgeCheck, g_variant_dict_end(&arguments), "bridge check",
      [](SelfTestRun& t, JSCValue* value) {
        if (value != nullptr) {
          gchar* text = jsc_value_to_string(value);
          // The JSON text is parsed back in the page's context so the array can be walked element
          // by element.
          JSCValue* list = jsc_value_new_from_json(jsc_value_get_context(value), text);
          const gint length = jsc_value_to_int32(jsc_value_object_get_property(list, "length"));
          for (gint i = 0; i < length; ++i) {
            JSCValue* item = jsc_value_object_get_property_at_index(list, static_cast<guint>(i));
            gchar* problem = jsc_value_to_string(item);
            t.problems.push_back(problem);
            g_free(problem);
            g_object_unref(item);
          }
          g_object_unref(list);
          g_free(text);
        }
        // Moves on to the facilities check whether or not the bridge check succeeded.
        check_facilities(t);
      });
}

// Declared ahead of its definition because on_window_closed and the constructor's timeout use it.
const char* stage_name(Stage stage);

// The last check: the writer types into a new script and closes the window through the window
// manager 200 ms later, long before any timer of the page would have written the keystrokes;
// the autosave file must hold them once the window has gone.
constexpr std::string_view kTypedBeforeClosing = "lastwords";
// The repeating timer sends one character per tick. The nine characters of "lastwords" take nine
// ticks; the tenth tick, about 400 ms in, schedules the close 200 ms later.
constexpr guint kKeyGapMs = 40;
constexpr guint kCloseAfterLastKeyMs = 200;

// Opens a new script, then polls up to 100 times at 50 ms (about 5 s) until the editor holds the
// focus. It returns false if that never happens.
constexpr const char* kOpenNewScript = R"JS(
window.dispatchEvent(new CustomEvent("fennel:shell", { detail: { type: "menu:new-script" } }));
for (let i = 0; i < 100; i++) {
  const editor = document.querySelector(".screen.editor .ProseMirror");
  if (editor && editor.contains(document.activeElement)) return true;
  await new Promise((resolve) => setTimeout(resolve, 50));
}
return false;
)JS";

// A key event as the display would deliver it to the web view's window, through GTK's own
// dispatch, so the page sees a real keydown, keypress and input.
void send_key(GtkWidget* widget, guint keyval, GdkEventType type) {
  // Events go to the view's own GdkWindow, so the view must already be realized.
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkDisplay* display = gdk_window_get_display(window);
  GdkEvent* event = gdk_event_new(type);
  // Referenced because freeing the event releases its window.
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // The hardware keycode and group come from the first keymap entry; a keyval with no entry keeps
  // them zero.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  // Sets the seat's keyboard as the event's device.
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

gboolean send_next_key(gpointer data) {
  SelfTestRun& test = *static_cast<SelfTestRun*>(data);
  // Stops if the stage has moved on, for example because the run timed out.
  if (test.stage != Stage::kTyping) return G_SOURCE_REMOVE;
  // Moving to kClosing is what makes on_window_closed check the autosave instead of reporting an
  // early close.
  if (test.keys_sent == kTypedBeforeClosing.size()) {
    test.stage = Stage::kClosing;
    g_timeout_add(
        kCloseAfterLastKeyMs,
        [](gpointer raw) -> gboolean {
          // What the window manager's close button sends.
          gtk_window_close(static_cast<SelfTestRun*>(raw)->window.window);
          return G_SOURCE_REMOVE;
        },
        &test);
    return G_SOURCE_REMOVE;
  }
  // Each character is sent as a press followed by a release of its keyval.
  const auto key = static_cast<gunichar>(kTypedBeforeClosing[test.keys_sent++]);
  const guint keyval = gdk_unicode_to_keyval(key);
  send_key(GTK_WIDGET(test.window.view), keyval, GDK_KEY_PRESS);
  send_key(GTK_WIDGET(test.window.view), keyval, GDK_KEY_RELEASE);
  return G_SOURCE_CONTINUE;
}

void start_typing(SelfTestRun& test) {
  test.stage = Stage::kTyping;
  // Presents the window and focuses the view so that the synthetic keys reach the page.
  gtk_window_present(test.window.window);
  gtk_widget_grab_focus(GTK_WIDGET(test.window.view));
  call_page(test, kOpenNewScript, nullptr, "opening a new script to type in",
            [](SelfTestRun& t, JSCValue* value) {
              // A null reply has already been recorded as a problem; typing starts in either case.
              if (value != nullptr && !jsc_value_to_boolean(value)) {
                t.problems.push_back("a new script did not take the focus");
              }
              g_timeout_add(kKeyGapMs, send_next_key, &t);
            });
}

// Whether some autosave file holds `text`, in any case: headings are written in capitals.
bool autosaved(const SelfTestRun& test, std::string_view text) {
  // The error_code form turns a missing autosave folder into an empty listing, so the function
  // returns false.
  std::error_code error;
  const auto folder = test.window.shell->data_folder() / "autosave";
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    std::string lowered = content.str();
    // Contents are lowered byte by byte, so `text` must be given in lower case, as
    // kTypedBeforeClosing is.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered.find(text) != std::string::npos) return true;
  }
  return false;
}

// A close that comes after a timeout has finished the run is ignored. A close in any stage but
// kClosing is reported as early.
void on_window_closed(SelfTestRun& test) {
  if (test.stage == Stage::kDone) return;
  if (test.stage != Stage::kClosing) {
    test.problems.push_back(std::string("the window closed while waiting for ") +
                            stage_name(test.stage));
  } else if (!autosaved(test, kTypedBeforeClosing)) {
    test.problems.push_back("the window closed before the page autosaved \"" +
                            std::string(kTypedBeforeClosing) + "\"");
  }
  finish_self_test(test);
}

// A "ready" in any other stage only sets the flag.
void on_page_ready(SelfTestRun& test) {
  test.ready = true;
  if (test.stage == Stage::kLoading) {
    start_checks(test);
  } else if (test.stage == Stage::kReloading) {
    after_reload_ready(test);
  }
}

// The phrases complete "waiting for …" in timeout and early-close messages; both title stages
// share one.
const char* stage_name(Stage stage) {
  switch (stage) {
    case Stage::kLoading:
      return "the page's \"ready\" call";
    case Stage::kChecking:
      return "the bridge check in the page";
    case Stage::kFacilities:
      return "the save dialog and the clipboard";
    case Stage::kTitle:
    case Stage::kEmptyTitle:
      return "the title sync";
    case Stage::kSize:
      return "the window size check";
    case Stage::kReloading:
      return "the page's \"ready\" call after a reload";
    case Stage::kSnapshot:
      return "the screenshot";
    case Stage::kTyping:
      return "typing into a new script";
    case Stage::kClosing:
      return "the window to close once the page has written";
    case Stage::kDone:
      break;
  }
  return "nothing";
}

}  // namespace

// One timeout covers the whole run. When it fires, it records what the current stage was waiting
// for and finishes the run, unless the run is already done.
SelfTest::SelfTest(SelfTestWindow window, std::string screenshot, int timeout_seconds)
    : run_(std::make_unique<SelfTestRun>()) {
  run_->window = window;
  run_->screenshot = std::move(screenshot);
  g_timeout_add_seconds(
      static_cast<guint>(timeout_seconds),
      [](gpointer data) -> gboolean {
        SelfTestRun& test = *static_cast<SelfTestRun*>(data);
        test.problems.push_back(std::string("timed out waiting for ") + stage_name(test.stage));
        finish_self_test(test);
        return G_SOURCE_REMOVE;
      },
      run_.get());
}

SelfTest::~SelfTest() = default;

// Forwards the host's ready signal to the run.
void SelfTest::page_ready() {
  on_page_ready(*run_);
}

// Forwards the window's close to the run, which checks the autosave and finishes.
void SelfTest::window_closed() {
  on_window_closed(*run_);
}

// Stays 1 until finish_self_test has found no problems.
int SelfTest::exit_code() const {
  return run_->exit_code;
}

}  // namespace fennel
