// Start-up probe, preloaded (LD_PRELOAD) into the program under measurement, so the program itself
// stays as shipped and the floor is measured the same way. It appends lines "<mark> <CLOCK_REALTIME
// ns>" to the file named by TASKLARK_BENCH_PROBE:
//   start <ns>          TASKLARK_BENCH_T0 (bash's $EPOCHREALTIME taken just before exec)
//   loaded <ns>         the libraries are loaded and relocated (this library's constructor)
//   first-script <ns>   the first script message from a page reaches the UI process
//   load-finished <ns>  a web view the program loads reports its page loaded; the floor's inline
//                       script has run by then, the program's module script may still be running
//   window-shown <ns> <title>  a toplevel the program created is mapped (MapNotify)
//   page-drawn <ns> <title>    the first frame of a mapped toplevel in which its web view drew page
//                       content: the frame clock's after-paint of the first draw of the view, after
//                       the map, that leaves a pixel that is not transparent (both pages draw an
//                       opaque frame; before their first paint the transparent view leaves the
//                       window clear)
//   served <ns> <path>  the program's handler of its page's scheme is asked for a file
//   call <ns> <name>    a page's call to the host arrives: its shell operation or command name
// Both variables are removed at once so WebKit's child processes run without the probe.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int out_fd = -1;
std::atomic<bool> first_script_seen{false};
// Marks kept on a toplevel as object data.
constexpr const char* kMapped = "tasklark-bench-mapped";
constexpr const char* kDrawn = "tasklark-bench-drawn";

long long now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void mark(const char* name, long long ns, const char* detail = nullptr) {
  if (out_fd < 0) return;
  char line[512];
  const int n = std::snprintf(line, sizeof line, "%s %lld%s%s\n", name, ns, detail ? " " : "",
                              detail ? detail : "");
  if (n > 0) (void)!write(out_fd, line, static_cast<size_t>(std::min<int>(n, sizeof line - 1)));
}

// "1700000000.123456" -> ns
long long parse_epoch(const char* text) {
  char* end = nullptr;
  const long long seconds = std::strtoll(text, &end, 10);
  long long micros = 0;
  if (end && (*end == '.' || *end == ',')) {
    const char* digits = end + 1;
    int count = 0;
    for (; *digits >= '0' && *digits <= '9' && count < 9; ++digits, ++count)
      micros = micros * 10 + (*digits - '0');
    for (; count < 9; ++count) micros *= 10;
  }
  return seconds * 1000000000LL + micros;
}

__attribute__((constructor)) void probe_init() {
  const long long loaded = now_ns();
  const char* path = std::getenv("TASKLARK_BENCH_PROBE");
  if (path) out_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (const char* t0 = std::getenv("TASKLARK_BENCH_T0")) mark("start", parse_epoch(t0));
  mark("loaded", loaded);
  unsetenv("LD_PRELOAD");
  unsetenv("TASKLARK_BENCH_PROBE");
  unsetenv("TASKLARK_BENCH_T0");
}

using ConnectFn = gulong (*)(gpointer, const gchar*, GCallback, gpointer, GClosureNotify,
                             GConnectFlags);

ConnectFn real_connect() {
  static auto fn = reinterpret_cast<ConnectFn>(dlsym(RTLD_NEXT, "g_signal_connect_data"));
  return fn;
}

// Connected ahead of the program's own handler; FALSE lets the emission go on to it.
gboolean on_script_message(gpointer, gpointer, gpointer, gpointer) {
  if (!first_script_seen.exchange(true)) mark("first-script", now_ns());
  return FALSE;
}

// The text after `"field":"` up to its closing quote, or empty.
std::string json_field(const char* text, const char* field) {
  const std::string key = std::string("\"") + field + "\":\"";
  const char* at = std::strstr(text, key.c_str());
  if (!at) return {};
  at += key.size();
  const char* end = std::strchr(at, '"');
  return end ? std::string(at, std::min<size_t>(end - at, 64)) : std::string();
}

// The program's calls carry {"op": …, "args": …}; a command names itself in its arguments.
gboolean on_call_message(gpointer manager, gpointer value, gpointer reply, gpointer data) {
  const long long at = now_ns();
  on_script_message(manager, value, reply, data);
  if (value && JSC_IS_VALUE(value) && jsc_value_is_string(JSC_VALUE(value))) {
    char* text = jsc_value_to_string(JSC_VALUE(value));
    std::string name = json_field(text, "op");
    if (name == "command") name = json_field(text, "name");
    if (!name.empty()) mark("call", at, name.c_str());
    g_free(text);
  }
  return FALSE;
}

struct Scheme {
  WebKitURISchemeRequestCallback callback;
  gpointer data;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer scheme) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  mark("served", now_ns(), path ? path : "");
  auto* s = static_cast<Scheme*>(scheme);
  s->callback(request, s->data);
}

const char* title_of(GtkWidget* window) {
  const char* title = gtk_window_get_title(GTK_WINDOW(window));
  return title ? title : "";
}

gboolean on_map_event(GtkWidget* widget, GdkEvent*, gpointer) {
  g_object_set_data(G_OBJECT(widget), kMapped, GINT_TO_POINTER(1));
  mark("window-shown", now_ns(), title_of(widget));
  return FALSE;
}

// Whether the view's drawing left a pixel that is not transparent: one pixel, read back at the
// middle of the part of the view this draw painted.
bool drew_page(GtkWidget* view, cairo_t* cr) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  x1 = std::max(x1, 0.0), y1 = std::max(y1, 0.0);
  x2 = std::min(x2, double(gtk_widget_get_allocated_width(view)));
  y2 = std::min(y2, double(gtk_widget_get_allocated_height(view)));
  if (x2 <= x1 || y2 <= y1) return false;
  double x = (x1 + x2) / 2, y = (y1 + y2) / 2;
  cairo_user_to_device(cr, &x, &y);
  cairo_surface_t* target = cairo_get_group_target(cr);
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  const cairo_rectangle_int_t pixel{static_cast<int>(x * sx + ox), static_cast<int>(y * sy + oy), 1,
                                    1};
  cairo_surface_t* image = cairo_surface_map_to_image(target, &pixel);
  bool drawn = false;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    const auto* data = cairo_image_surface_get_data(image);
    if (data && cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32)
      drawn = (*reinterpret_cast<const uint32_t*>(data) >> 24) != 0;
  }
  cairo_surface_unmap_image(target, image);
  return drawn;
}

void on_after_paint(GdkFrameClock* clock, gpointer window) {
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint), window);
  mark("page-drawn", now_ns(), title_of(GTK_WIDGET(window)));
}

// After the view's own drawing; the frame it belongs to ends at the frame clock's after-paint.
gboolean on_view_draw(GtkWidget* view, cairo_t* cr, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(view);
  if (!GTK_IS_WINDOW(window) || !g_object_get_data(G_OBJECT(window), kMapped) ||
      g_object_get_data(G_OBJECT(window), kDrawn) || !drew_page(view, cr))
    return FALSE;
  g_object_set_data(G_OBJECT(window), kDrawn, GINT_TO_POINTER(1));
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window))
    real_connect()(clock, "after-paint", G_CALLBACK(on_after_paint), window, nullptr,
                   GConnectFlags(0));
  else
    mark("page-drawn", now_ns(), title_of(window));
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) mark("load-finished", now_ns());
}

}  // namespace

extern "C" {

gulong g_signal_connect_data(gpointer instance, const gchar* signal, GCallback handler,
                             gpointer data, GClosureNotify destroy, GConnectFlags flags) {
  if (signal && std::strncmp(signal, "script-message-with-reply-", 26) == 0)
    real_connect()(instance, signal, G_CALLBACK(on_call_message), nullptr, nullptr,
                   GConnectFlags(0));
  else if (signal && std::strncmp(signal, "script-message-", 15) == 0)
    real_connect()(instance, signal, G_CALLBACK(on_script_message), nullptr, nullptr,
                   GConnectFlags(0));
  return real_connect()(instance, signal, handler, data, destroy, flags);
}

GtkWidget* gtk_window_new(GtkWindowType type) {
  static auto real =
      reinterpret_cast<GtkWidget* (*)(GtkWindowType)>(dlsym(RTLD_NEXT, "gtk_window_new"));
  GtkWidget* window = real(type);
  if (type == GTK_WINDOW_TOPLEVEL)
    real_connect()(window, "map-event", G_CALLBACK(on_map_event), nullptr, nullptr,
                   GConnectFlags(0));
  return window;
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static auto real = reinterpret_cast<void (*)(WebKitWebView*, const gchar*)>(
      dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
  real_connect()(view, "load-changed", G_CALLBACK(on_load_changed), nullptr, nullptr,
                 GConnectFlags(0));
  real_connect()(view, "draw", G_CALLBACK(on_view_draw), nullptr, nullptr, G_CONNECT_AFTER);
  real(view, uri);
}

// The handler is wrapped; the wrapper and the handler's data live as long as the process, so the
// data's destroy function is not run.
void webkit_web_context_register_uri_scheme(WebKitWebContext* context, const gchar* scheme,
                                            WebKitURISchemeRequestCallback callback, gpointer data,
                                            GDestroyNotify) {
  static auto real = reinterpret_cast<void (*)(
      WebKitWebContext*, const gchar*, WebKitURISchemeRequestCallback, gpointer, GDestroyNotify)>(
      dlsym(RTLD_NEXT, "webkit_web_context_register_uri_scheme"));
  real(context, scheme, on_scheme_request, new Scheme{callback, data}, nullptr);
}

}  // extern "C"
