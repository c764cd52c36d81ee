#include "host.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "fennel/assets.h"
#include "fennel/bridge.h"
#include "fennel/shell.h"
#include "self_test.h"
#include "window_facts.h"

namespace fennel {
namespace {

constexpr const char* kScheme = "fennel";
constexpr const char* kStartUri = "fennel://app/";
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

struct Host {
  HostContext context;
  GtkFacilities facilities;
  std::unique_ptr<Shell> shell;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<SelfTest> self_test;
  // Set once the writer has asked to close the window and the page has been asked to write.
  bool closing = false;
  bool closed = false;
};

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
    host.self_test->page_ready();
  }
  return TRUE;
}

void on_window_title(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  Host& host = *static_cast<Host*>(data);
  JSCValue* value = result != nullptr ? webkit_javascript_result_get_js_value(result) : nullptr;
  if (value == nullptr || !jsc_value_is_string(value)) return;
  gchar* title = jsc_value_to_string(value);
  gtk_window_set_title(host.window,
                       title != nullptr && *title != '\0' ? title : kInitialWindowTitle);
  g_free(title);
}

// ---- Closing: the page writes what it holds before the window goes. ----

// The page's last writes (its storage, the autosave file, the backup mirror) run on timers, so
// closing first asks it to write them now; the host answers the page's autosave and mirror
// calls while it waits. A page that does not answer in time, or a second close request, closes
// the window without waiting any longer.
constexpr guint kCloseWaitMs = 2000;
constexpr const char* kFlushPage = R"JS(
const flush = window.__fennelFlush;
if (typeof flush === "function") await flush();
return true;
)JS";

void close_window(Host& host) {
  if (host.closed) return;
  host.closed = true;
  gtk_widget_destroy(GTK_WIDGET(host.window));
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  Host& host = *static_cast<Host*>(data);
  if (host.closing) return FALSE;  // asked twice: let it go now
  host.closing = true;
  webkit_web_view_call_async_javascript_function(
      host.view, kFlushPage, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer raw) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value != nullptr) g_object_unref(value);
        g_clear_error(&error);
        close_window(*static_cast<Host*>(raw));
      },
      &host);
  g_timeout_add(
      kCloseWaitMs,
      [](gpointer raw) -> gboolean {
        close_window(*static_cast<Host*>(raw));
        return G_SOURCE_REMOVE;
      },
      &host);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  Host& host = *static_cast<Host*>(data);
  host.closed = true;
  if (host.self_test != nullptr) host.self_test->window_closed();
  gtk_main_quit();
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
        webkit_user_script_new(kSelfTestViolationRecorder, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
  gtk_window_set_title(host.window, kInitialWindowTitle);
  gtk_window_set_default_size(host.window, kWindowWidth, kWindowHeight);
  set_window_icon(host.window, *host.context.assets);
  host.facilities.set_parent(host.window);
  host.view = create_view(host, options.self_test);
  gtk_widget_set_size_request(GTK_WIDGET(host.view), kMinWindowWidth, kMinWindowHeight);
  gtk_container_add(GTK_CONTAINER(host.window), GTK_WIDGET(host.view));
  g_signal_connect(host.window, "delete-event", G_CALLBACK(on_delete_event), &host);
  g_signal_connect(host.window, "destroy", G_CALLBACK(on_destroy), &host);

  if (options.self_test) {
    host.self_test =
        std::make_unique<SelfTest>(SelfTestWindow{host.window, host.view, host.shell.get()},
                                   options.screenshot, options.self_test_timeout_seconds);
  }

  webkit_web_view_load_uri(host.view, kStartUri);
  gtk_widget_show_all(GTK_WIDGET(host.window));
  gtk_main();
  return host.self_test ? host.self_test->exit_code() : 0;
}

}  // namespace fennel
