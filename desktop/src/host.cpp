#include "host.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fennel/assets.h"
#include "fennel/bridge.h"
#include "fennel/shell.h"

namespace fennel {
namespace {

constexpr std::string_view kPlatform = "linux";
constexpr const char* kScheme = "fennel";
constexpr const char* kStartUri = "fennel://app/";
constexpr const char* kInitialTitle = "fennel";
constexpr int kWidth = 1100;
constexpr int kHeight = 760;
constexpr int kMinWidth = 720;
constexpr int kMinHeight = 480;
constexpr std::size_t kContextStack = 8u << 20;

// Everything the event loop needs that is fixed once built: configuration, the asset table and
// the start-up script.
struct HostContext {
  const AssetTable* assets = nullptr;
  std::string service_origin;
  std::string startup_script;
};

// Building the context runs on its own thread with a deep stack, joined before the loop starts.
bool build_context_on_big_stack(HostContext& context, std::string& failure) {
  struct Job {
    HostContext* context;
    std::string* failure;
  } job{&context, &failure};
  const auto body = [](void* raw) -> void* {
    Job& j = *static_cast<Job*>(raw);
    j.context->assets = &embedded_assets();
    j.context->service_origin = FENNEL_SERVICE_ORIGIN;
    j.context->startup_script = bridge_script({kPlatform, FENNEL_VERSION, FENNEL_SERVICE_ORIGIN});
    std::ostringstream ignored;
    if (!serve_asset(*j.context->assets, "/index.html", "", ignored)) {
      *j.failure = "the embedded asset table has no readable index.html";
    }
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, body, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    failure = "unable to create thread with 8MiB stack";
    return false;
  }
  pthread_join(thread, nullptr);
  return failure.empty();
}

class GtkFacilities final : public ShellFacilities {
 public:
  void set_parent(GtkWindow* parent) { parent_ = parent; }

  SaveDialogAnswer ask_save_location(std::string_view suggested_name) override {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, parent_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, std::string(suggested_name).c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    SaveDialogAnswer answer;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      answer.cancelled = false;
      if (gchar* filename = gtk_file_chooser_get_filename(chooser)) {
        answer.path = filename;
        g_free(filename);
      } else {
        answer.error = "the chosen location is not a local file";
      }
    }
    g_object_unref(dialog);
    return answer;
  }

  std::string copy_text(std::string_view text) override {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (clipboard == nullptr) return "no clipboard is available";
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    gtk_clipboard_store(clipboard);
    return {};
  }

  std::string open_external(std::string_view url) override {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return {};
    std::string failure = error != nullptr ? error->message : "could not open the address";
    g_clear_error(&error);
    return failure;
  }

 private:
  GtkWindow* parent_ = nullptr;
};

struct SelfTest;

struct Host {
  HostContext context;
  GtkFacilities facilities;
  std::unique_ptr<Shell> shell;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  SelfTest* self_test = nullptr;
  int exit_code = 0;
};

void on_page_ready(SelfTest& test);

// ---- The custom scheme: every request answered from the asset table. ----

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const Host& host = *static_cast<Host*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  gchar* decoded = g_uri_unescape_string(raw_path != nullptr ? raw_path : "", nullptr);
  const std::string path = decoded != nullptr ? decoded : (raw_path != nullptr ? raw_path : "");
  g_free(decoded);

  std::optional<ServedAsset> served =
      serve_asset(*host.context.assets, path, host.context.service_origin, std::cerr);
  if (!served) {
    GError* error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not in the asset table", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", served->cache_control.c_str());
  if (!served->content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served->content_security_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- The two page-to-host channels. ----

gboolean on_shell_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                       gpointer data) {
  Host& host = *static_cast<Host*>(data);
  if (value == nullptr || jsc_value_is_undefined(value)) {
    webkit_script_message_reply_return_error_message(reply, "shell_call needs its msg argument");
    return TRUE;
  }
  gchar* json = jsc_value_to_json(value, 0);
  const std::string message = json != nullptr ? json : "null";
  g_free(json);
  const std::string answer = host.shell->call(message);
  JSCValue* result = jsc_value_new_from_json(jsc_value_get_context(value), answer.c_str());
  webkit_script_message_reply_return_value(reply, result);
  g_object_unref(result);
  if (host.self_test != nullptr && shell_message_type(message) == "ready") {
    on_page_ready(*host.self_test);
  }
  return TRUE;
}

void on_window_title(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  Host& host = *static_cast<Host*>(data);
  JSCValue* value = result != nullptr ? webkit_javascript_result_get_js_value(result) : nullptr;
  if (value == nullptr || !jsc_value_is_string(value)) return;
  gchar* title = jsc_value_to_string(value);
  gtk_window_set_title(host.window, title != nullptr && *title != '\0' ? title : kInitialTitle);
  g_free(title);
}

// ---- The self-test: the real window, driven from inside the page. ----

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
return JSON.stringify(problems);
)JS";

constexpr const char* kViolationRecorder = R"JS(
window.__fennelViolations = [];
document.addEventListener("securitypolicyviolation", (event) => {
  window.__fennelViolations.push(event.violatedDirective + " blocked " + (event.blockedURI || "an inline script"));
});
)JS";

enum class Stage {
  kLoading,
  kChecking,
  kFacilities,
  kTitle,
  kEmptyTitle,
  kSize,
  kReloading,
  kSnapshot,
  kDone
};

struct SelfTest {
  Host* host = nullptr;
  std::string screenshot;
  Stage stage = Stage::kLoading;
  bool ready = false;
  bool dialog_folder_set = false;
  std::vector<std::string> problems;
};

void finish_self_test(SelfTest& test) {
  if (test.stage == Stage::kDone) return;
  test.stage = Stage::kDone;
  if (test.problems.empty()) {
    std::cout << "self-test passed\n";
    test.host->exit_code = 0;
  } else {
    for (const std::string& problem : test.problems) std::cout << "self-test: " << problem << "\n";
    test.host->exit_code = 1;
  }
  std::cout.flush();
  gtk_main_quit();
}

void take_snapshot(SelfTest& test) {
  test.stage = Stage::kSnapshot;
  if (test.screenshot.empty()) {
    finish_self_test(test);
    return;
  }
  webkit_web_view_get_snapshot(
      test.host->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        SelfTest& t = *static_cast<SelfTest*>(data);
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
        finish_self_test(t);
      },
      &test);
}

// Runs `script` in the page and continues with `next` once it has answered.
void run_in_page(SelfTest& test, const std::string& script, void (*next)(SelfTest&)) {
  struct Step {
    SelfTest* test;
    void (*next)(SelfTest&);
  };
  webkit_web_view_evaluate_javascript(
      test.host->view, script.c_str(), -1, nullptr, nullptr, nullptr,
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
              std::unique_ptr<Step> s(static_cast<Step*>(raw));
              s->next(*s->test);
              return G_SOURCE_REMOVE;
            },
            step.release());
      },
      new Step{&test, next});
}

void expect_window_title(SelfTest& test, std::string_view wanted) {
  const char* title = gtk_window_get_title(test.host->window);
  if (title == nullptr || wanted != title) {
    test.problems.push_back("window title is \"" + std::string(title != nullptr ? title : "") +
                            "\", expected \"" + std::string(wanted) + "\"");
  }
}

void after_reload_ready(SelfTest& test) {
  // The page could only say "ready" again if the bridge was back before its scripts ran.
  take_snapshot(test);
}

void expect_view_size(SelfTest& test, std::string_view when, bool exact, int width, int height) {
  const int w = gtk_widget_get_allocated_width(GTK_WIDGET(test.host->view));
  const int h = gtk_widget_get_allocated_height(GTK_WIDGET(test.host->view));
  if (exact ? (w != width || h != height) : (w < width || h < height)) {
    test.problems.push_back(std::string(when) + ": the page is " + std::to_string(w) + " x " +
                            std::to_string(h) + ", expected " + (exact ? "" : "at least ") +
                            std::to_string(width) + " x " + std::to_string(height));
  }
}

void reload_page(SelfTest& test) {
  test.stage = Stage::kReloading;
  test.ready = false;
  webkit_web_view_reload(test.host->view);
}

void check_minimum_size(SelfTest& test) {
  expect_view_size(test, "after shrinking the window", false, kMinWidth, kMinHeight);
  gtk_window_resize(test.host->window, kWidth, kHeight);
  reload_page(test);
}

void check_restored_title(SelfTest& test) {
  test.stage = Stage::kSize;
  expect_view_size(test, "at start", true, kWidth, kHeight);
  gtk_window_resize(test.host->window, kMinWidth / 2, kMinHeight / 2);
  g_timeout_add(
      500,
      [](gpointer data) -> gboolean {
        check_minimum_size(*static_cast<SelfTest*>(data));
        return G_SOURCE_REMOVE;
      },
      &test);
}

void check_empty_title(SelfTest& test) {
  expect_window_title(test, kInitialTitle);
  run_in_page(test, "document.title = window.__fennelSelfTestTitle; true", check_restored_title);
}

void check_title(SelfTest& test) {
  expect_window_title(test, "Self-test \u2713 title");
  test.stage = Stage::kEmptyTitle;
  run_in_page(test, "document.title = ''; true", check_empty_title);
}

void start_title_checks(SelfTest& test) {
  test.stage = Stage::kTitle;
  run_in_page(test,
              "window.__fennelSelfTestTitle = document.title; "
              "document.title = 'Self-test \u2713 title'; true",
              check_title);
}

constexpr const char* kFacilitiesCheck = R"JS(
const s = window.__FENNEL_SHELL__;
const saved = await s.call({ type: "saveFile", payload: { suggestedName: name, contents: "Title: Self-test\n" } });
const copied = await s.call({ type: "copyText", payload: { text: "copied by the self-test" } });
return JSON.stringify([saved, copied]);
)JS";

constexpr const char* kSelfTestFile = "self-test.fountain";

// Plays the user in the save dialog: picks the scratch folder, then presses Save until the
// dialog has gone (the chooser ignores Save while it is still loading the folder).
gboolean accept_save_dialog(gpointer data) {
  SelfTest& test = *static_cast<SelfTest*>(data);
  if (test.stage != Stage::kFacilities) return G_SOURCE_REMOVE;
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      dialog = GTK_WIDGET(item->data);
    }
  }
  g_list_free(windows);
  if (dialog == nullptr) return G_SOURCE_CONTINUE;
  if (!test.dialog_folder_set) {
    const std::string folder = test.host->shell->data_folder().string();
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
    test.dialog_folder_set = true;
  } else {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  }
  return G_SOURCE_CONTINUE;
}

void check_facilities(SelfTest& test) {
  test.stage = Stage::kFacilities;
  g_timeout_add(200, accept_save_dialog, &test);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "name", "s", kSelfTestFile);
  webkit_web_view_call_async_javascript_function(
      test.host->view, kFacilitiesCheck, -1, g_variant_dict_end(&arguments), nullptr, nullptr,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        SelfTest& t = *static_cast<SelfTest*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          t.problems.push_back(std::string("save dialog check failed: ") + error->message);
          g_clear_error(&error);
        } else {
          gchar* text = jsc_value_to_string(value);
          const std::string replies = text != nullptr ? text : "";
          g_free(text);
          g_object_unref(value);
          // Key order is the web view's business, so compare what the page would read.
          if (replies.find("\"cancelled\":false") == std::string::npos ||
              replies.find("\"ok\":false") != std::string::npos) {
            t.problems.push_back("saveFile and copyText through the window answered " + replies);
          }
        }
        const std::filesystem::path saved = t.host->shell->data_folder() / kSelfTestFile;
        std::ifstream in(saved, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        if (content.str() != "Title: Self-test\n") {
          t.problems.push_back("the save dialog did not write " + saved.string());
        }
        gchar* clipboard = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        if (clipboard == nullptr || std::string_view(clipboard) != "copied by the self-test") {
          t.problems.push_back("the clipboard does not hold the copied text");
        }
        g_free(clipboard);
        start_title_checks(t);
      },
      &test);
}

void start_checks(SelfTest& test) {
  test.stage = Stage::kChecking;
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "platform", "s", std::string(kPlatform).c_str());
  g_variant_dict_insert(&arguments, "version", "s", FENNEL_VERSION);
  g_variant_dict_insert(&arguments, "origin", "s", FENNEL_SERVICE_ORIGIN);
  webkit_web_view_call_async_javascript_function(
      test.host->view, kBridgeCheck, -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        SelfTest& t = *static_cast<SelfTest*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          t.problems.push_back(std::string("bridge check failed: ") + error->message);
          g_clear_error(&error);
        } else {
          gchar* text = jsc_value_to_string(value);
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
          g_object_unref(value);
        }
        check_facilities(t);
      },
      &test);
}

void on_page_ready(SelfTest& test) {
  test.ready = true;
  if (test.stage == Stage::kLoading) {
    start_checks(test);
  } else if (test.stage == Stage::kReloading) {
    after_reload_ready(test);
  }
}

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
    case Stage::kDone:
      break;
  }
  return "nothing";
}

// ---- Start-up. ----

WebKitWebView* create_view(Host& host, bool self_test) {
  WebKitWebsiteDataManager* data_manager = nullptr;
  if (self_test) {  // leaves the writer's page storage untouched
    data_manager = webkit_website_data_manager_new_ephemeral();
  } else {
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), FENNEL_APP_ID, nullptr);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), FENNEL_APP_ID, nullptr);
    data_manager = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                   "base-cache-directory", cache_dir, nullptr);
    g_free(data_dir);
    g_free(cache_dir);
  }
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_register_uri_scheme(web_context, kScheme, answer_request, &host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(
      host.context.startup_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  if (self_test) {
    // The self-test reads these back: a blocked inline script means a digest the build missed.
    WebKitUserScript* recorder =
        webkit_user_script_new(kViolationRecorder, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, recorder);
    webkit_user_script_unref(recorder);
  }
  const std::string shell_channel(kShellCallChannel);
  const std::string title_channel(kWindowTitleChannel);
  g_signal_connect(content, ("script-message-with-reply-received::" + shell_channel).c_str(),
                   G_CALLBACK(on_shell_call), &host);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, shell_channel.c_str(), nullptr);
  g_signal_connect(content, ("script-message-received::" + title_channel).c_str(),
                   G_CALLBACK(on_window_title), &host);
  webkit_user_content_manager_register_script_message_handler(content, title_channel.c_str());

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(web_context);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  return view;
}

// The page's own icon doubles as the window's, when the build has one.
void set_window_icon(GtkWindow* window, const AssetTable& assets) {
  constexpr std::string_view kIcon = "icons/icon-192.png";
  std::ostringstream quiet;
  const std::optional<ServedAsset> icon = serve_asset(assets, kIcon, "", quiet);
  if (!icon || icon->name != kIcon) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool loaded =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon->body.data()),
                              icon->body.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr);
  if (!loaded) gdk_pixbuf_loader_close(loader, nullptr);
  if (GdkPixbuf* pixbuf = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
    gtk_window_set_icon(window, pixbuf);
  }
  g_object_unref(loader);
}

}  // namespace

int run_host(const HostOptions& options) {
  Host host;  // 1. no backup target yet
  host.shell = std::make_unique<Shell>(options.data_folder, host.facilities, std::cerr);  // 2, 3

  std::string failure;  // 5. the context, built on a deep-stack thread and joined
  if (!build_context_on_big_stack(host.context, failure)) {
    std::cerr << "fennel-desktop: " << failure << "\n";
    return 1;
  }

  if (options.self_test) {
    // The file chooser stores its settings; a self-test must not touch the user's.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  }
  g_set_prgname(FENNEL_APP_ID);
  g_set_application_name("Fennel");
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "fennel-desktop: error while running fennel (no display)\n";
    return 1;
  }

  // 6. The set-up step: the one window "main" on the start page.
  host.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_set_name(GTK_WIDGET(host.window), "main");
  gtk_window_set_role(host.window, "main");
  gtk_window_set_title(host.window, kInitialTitle);
  gtk_window_set_default_size(host.window, kWidth, kHeight);
  set_window_icon(host.window, *host.context.assets);
  host.facilities.set_parent(host.window);
  host.view = create_view(host, options.self_test);
  gtk_widget_set_size_request(GTK_WIDGET(host.view), kMinWidth, kMinHeight);
  gtk_container_add(GTK_CONTAINER(host.window), GTK_WIDGET(host.view));
  g_signal_connect(host.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  SelfTest self_test;
  if (options.self_test) {
    self_test.host = &host;
    self_test.screenshot = options.screenshot;
    host.self_test = &self_test;
    host.exit_code = 1;
    g_timeout_add_seconds(
        static_cast<guint>(options.self_test_timeout_seconds),
        [](gpointer data) -> gboolean {
          SelfTest& test = *static_cast<SelfTest*>(data);
          test.problems.push_back(std::string("timed out waiting for ") + stage_name(test.stage));
          finish_self_test(test);
          return G_SOURCE_REMOVE;
        },
        &self_test);
  }

  webkit_web_view_load_uri(host.view, kStartUri);
  gtk_widget_show_all(GTK_WIDGET(host.window));
  gtk_main();
  return host.exit_code;
}

}  // namespace fennel
