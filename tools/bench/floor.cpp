// The start-up floor: the least a GTK 3 + WebKitGTK 4.1 window showing our kind of page needs. One
// web context with its own data folder and the program's cache model and drawing policy, a secure
// custom scheme serving a page that is an opaque rounded frame, drawn at its first paint, whose
// script posts one script message, a transparent undecorated 400 x 500 window shown at once. It
// prints nothing: the start-up probe (probe.cpp) observes it as it observes the program.
// Given a file (floor <page.html>), it serves that page instead: the program's DOM as static HTML.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

namespace {

const char kPage[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title><style>html,body{"
    "margin:0;height:100%;background:transparent}body{background:#0c0c0f;border-radius:10px}"
    "</style></head><body><script>window.webkit.messageHandlers.bench.postMessage(\"ready\")"
    "</script></body></html>";

std::string page = kPage;

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(page.data(), gssize(page.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(page.size()));
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {}

std::string data_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::string(data) + "/tasklark-floor/webview";
  return std::string(g_get_home_dir()) + "/.local/share/tasklark-floor/webview";
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  if (argc > 1) {
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(argv[1], &text, &length, nullptr)) return 1;
    page.assign(text, length);
    g_free(text);
  }

  const std::string base = data_folder();
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                      (base + "/cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "floor");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "tasklark-floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 500);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
    gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // Drawn in software as the program draws its pages (see its web view settings).
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                   "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "floor://localhost/index.html");
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
