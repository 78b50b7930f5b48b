// What the shell asks of a window once it is built: showing, placing, sizing, focus and scripts.

#include <algorithm>
#include <cmath>

#include "gtk.backend.hpp"

namespace tasklark::shell::gtk {

Result<bool> GtkWindowCore::is_visible_impl() { return bool(gtk_widget_get_visible(window_)); }
Result<bool> GtkWindowCore::is_focused_impl() {
  return bool(gtk_window_is_active(GTK_WINDOW(window_)));
}
Result<void> GtkWindowCore::show_impl() {
  // hide_impl records where a visible window stood. Showing moves it back there first, but only
  // while it is still hidden. The record is cleared either way, so a later show never reuses an
  // old spot.
  if (hidden_at_ && !gtk_widget_get_visible(window_)) {
    gtk_window_move(GTK_WINDOW(window_), hidden_at_->first, hidden_at_->second);
  }
  hidden_at_.reset();
  gtk_widget_show(window_);
  return {};
}
Result<void> GtkWindowCore::hide_impl() {
  // Only a visible window's position is recorded. Hiding a window that is already hidden keeps the
  // earlier record rather than overwriting it with whatever GTK reports for a hidden window.
  if (gtk_widget_get_visible(window_)) {
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    hidden_at_.emplace(x, y);
  }
  gtk_widget_hide(window_);
  return {};
}
Result<void> GtkWindowCore::set_focus_impl() {
  gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
  return {};
}
Result<void> GtkWindowCore::center_impl() {
  auto monitor = current_monitor_impl();
  // A failed lookup and an empty answer both end here, because centring needs a monitor.
  if (!monitor || !*monitor) return Error{"no monitor to centre on"};
  auto size = outer_size_impl();
  if (!size) return size.take_error();
  const Monitor& m = **monitor;
  // The outer size includes the frame, so the frame is what gets centred. For example, a monitor
  // at x 1920 with width 2560 and a window 800 wide gives 1920 + (2560 - 800) / 2 = 2800. The
  // signed casts let a window wider than the monitor get a negative offset instead of wrapping:
  // 3000 on 2560 gives -220.
  return set_position_impl(
      {m.position.x + (static_cast<std::int32_t>(m.size.width) - std::int32_t(size->width)) / 2,
       m.position.y + (static_cast<std::int32_t>(m.size.height) - std::int32_t(size->height)) / 2});
}
Result<void> GtkWindowCore::set_position_impl(PhysicalPosition position) {
  hidden_at_.reset();
  // Physical pixels become GTK units by integer division, so 1001 at scale 2 moves to 500.
  // Clearing hidden_at_ first means a later show keeps this placement instead of the spot recorded
  // at hide.
  gtk_window_move(GTK_WINDOW(window_), position.x / scale(), position.y / scale());
  return {};
}
Result<void> GtkWindowCore::set_size_impl(PhysicalSize size) {
  // The same truncating division applies here, clamped to at least 1: a width of 1 at scale 2
  // divides to 0 and is sent as 1.
  const int w = std::max(1, static_cast<int>(size.width) / scale());
  const int h = std::max(1, static_cast<int>(size.height) / scale());
  // A window that cannot be resized has its minimum and maximum pinned to the new size. Otherwise
  // only the minimum is lowered, so gtk_window_resize is not refused by it.
  if (!settings().resizable)
    fix_size(w, h);
  else
    keep_minimum_below(w, h);
  gtk_window_resize(GTK_WINDOW(window_), w, h);
  return {};
}

// The minimum size bounds what the user drags the window to. A size the page asks for itself (the
// main window's pill is narrower than the minimum) is given as asked; the next size restores it.
void GtkWindowCore::keep_minimum_below(int width, int height) {
  const WindowSettings& s = settings();
  // With neither minimum configured, the existing hints are left untouched.
  if (!s.min_width && !s.min_height) return;
  GdkGeometry geometry{};
  // Each bound is the lesser of the request and the configured minimum. With min_width 400, a
  // request of 120 sets the minimum to 120, and a later request of 600 sets it back to 400. An
  // unset side counts as 1.
  geometry.min_width = std::min(width, static_cast<int>(std::lround(s.min_width.value_or(1))));
  geometry.min_height = std::min(height, static_cast<int>(std::lround(s.min_height.value_or(1))));
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

void GtkWindowCore::fix_size(int width, int height) {
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = width;
  geometry.min_height = geometry.max_height = height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}
Result<PhysicalPosition> GtkWindowCore::inner_position_impl() {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  // Before the window is realized there is no GdkWindow, so the outer position stands in.
  if (!gdk) return outer_position_impl();
  int x = 0, y = 0;
  // This is the client area's origin in root coordinates, scaled back to physical pixels.
  gdk_window_get_origin(gdk, &x, &y);
  return PhysicalPosition{x * scale(), y * scale()};
}
Result<PhysicalPosition> GtkWindowCore::outer_position_impl() {
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  return PhysicalPosition{x * scale(), y * scale()};
}
Result<PhysicalSize> GtkWindowCore::inner_size_impl() {
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  // Clamping at 0 keeps a negative product from wrapping when cast to unsigned.
  return PhysicalSize{static_cast<std::uint32_t>(std::max(0, w * scale())),
                      static_cast<std::uint32_t>(std::max(0, h * scale()))};
}
Result<PhysicalSize> GtkWindowCore::outer_size_impl() {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  // Frame extents are read only for a realized, visible window. Otherwise the inner size is
  // answered, so centring a hidden window ignores its frame.
  if (!gdk || !gtk_widget_get_visible(window_)) return inner_size_impl();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  return PhysicalSize{static_cast<std::uint32_t>(std::max(0, frame.width * scale())),
                      static_cast<std::uint32_t>(std::max(0, frame.height * scale()))};
}
// scale() is an integer, so the factor answered is always a whole number.
Result<double> GtkWindowCore::scale_factor_impl() { return double(scale()); }
Result<void> GtkWindowCore::set_always_on_top_impl(bool value) {
  gtk_window_set_keep_above(GTK_WINDOW(window_), value);
  return {};
}
Result<void> GtkWindowCore::set_skip_taskbar_impl(bool skip) {
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), skip);
  // The taskbar and pager hints are always set together.
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), skip);
  return {};
}
// The move starts once the pointer leaves the drag threshold with the button still held: a window
// manager's move grab taken at the press would swallow the second click of a double-click.
Result<void> GtkWindowCore::start_dragging_impl() {
  // This only arms the drag and returns. It fails when no button press has been recorded.
  if (!last_press_) return Error{"no button press to start dragging from"};
  drag_armed_ = true;
  return {};
}
Result<std::optional<Monitor>> GtkWindowCore::current_monitor_impl() {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = nullptr;
  // The monitor holding the window's GdkWindow is preferred. Before realization, the monitor at
  // the window's position is used, and that position is in GTK units, not multiplied by the scale.
  if (GdkWindow* gdk = gtk_widget_get_window(window_))
    monitor = gdk_display_get_monitor_at_window(display, gdk);
  if (!monitor) {
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  // Having no monitor is a successful empty answer, not an error.
  if (!monitor) return std::optional<Monitor>();
  return std::optional(gtk_.monitor_of(monitor));
}
Result<void> GtkWindowCore::close_impl() {
  // As the system's close button: the event handler decides.
  std::weak_ptr<bool> gone = gone_;
  // The close runs later on the main loop. The weak pointer lets the queued task skip on_delete
  // when the core is gone or destroy_impl has already set the flag.
  app_.run_on_main([this, gone] {
    if (auto flag = gone.lock(); flag && !*flag) on_delete();
  });
  return {};
}
void GtkWindowCore::destroy_impl() {
  *gone_ = true;
  if (window_) gtk_widget_destroy(window_);
  // With the pointers nulled, a second destroy skips gtk_widget_destroy. After that, run_script
  // does nothing and evaluate answers "window not found".
  window_ = nullptr;
  view_ = nullptr;
}
void GtkWindowCore::run_script_impl(const std::string& script) {
  if (!view_) return;
  // The result is discarded: no callback is passed.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

Result<void> GtkWindowCore::evaluate_impl(std::string body,
                                          std::function<void(Result<nlohmann::json>)> done) {
  if (!view_) return Error{"window not found"};
  using Done = std::function<void(Result<nlohmann::json>)>;
  // The lambda captures nothing, so it converts to the C callback. The handler travels through the
  // gpointer.
  auto finished = [](GObject* view, GAsyncResult* result, gpointer data) {
    // Owning the heap handler here frees it on every path, after it has been called exactly once.
    const std::unique_ptr<Done> done(static_cast<Done*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (!value) {
      // The message is copied into the Error before the GError is freed.
      Error failed{error ? error->message : "the page gave no answer"};
      if (error) g_error_free(error);
      (*done)(std::move(failed));
      return;
    }
    // An undefined result answers JSON null.
    Result<nlohmann::json> answer = nlohmann::json(nullptr);
    if (!jsc_value_is_undefined(value)) {
      char* text = jsc_value_to_json(value, 0);
      // Parsing with exceptions off yields a discarded value on bad text. A null text parses as
      // "", which is also discarded and so becomes the error.
      auto parsed = nlohmann::json::parse(text ? text : "", nullptr, false);
      g_free(text);
      if (parsed.is_discarded())
        answer = Error{"the page's answer is not JSON"};
      else
        answer = std::move(parsed);
    }
    g_object_unref(value);
    (*done)(std::move(answer));
  };
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, finished, new Done(std::move(done)));
  return {};
}

}  // namespace tasklark::shell::gtk
