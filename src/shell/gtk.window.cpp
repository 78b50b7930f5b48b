// A GTK window holding one WebKit view of the program's own content: how it is built and what its
// widgets and page report to it.

#include <algorithm>
#include <cmath>
#include <limits>

#include "gtk.backend.hpp"
#include "tasklark/shell/bridge.hpp"

namespace tasklark::shell::gtk {

namespace {

constexpr const char* kHandler = "tasklark";

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  static_cast<GtkWindowCore*>(self)->on_press(event);
  return FALSE;  // the page still gets the press
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
  static_cast<GtkWindowCore*>(self)->on_key(event);
  return FALSE;
}

gboolean on_motion_event(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
  static_cast<GtkWindowCore*>(self)->on_motion(widget, event);
  return FALSE;
}

gboolean on_button_release_event(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<GtkWindowCore*>(self)->on_release();
  return FALSE;
}

gboolean on_configure_event(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWindowCore*>(self)->on_configure();
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWindowCore*>(self)->on_focus(true);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWindowCore*>(self)->on_focus(false);
  return FALSE;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWindowCore*>(self)->on_delete();
  return TRUE;  // the shell destroys the window itself when the close goes ahead
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<GtkWindowCore*>(self)->on_message(value, reply);
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_own_origin(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

void disable_hidden_page_throttling(WebKitSettings* settings) {
  // Hidden windows would otherwise run the page's timers about once a second.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0)
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

// GTK sizes a window's view only when the window is first shown: until then its page lays out at
// 0 x 0, every word on a line of its own, and all over again at its real size once shown. The view
// gets the window's size at once, so a hidden page is laid out for the window it shows in.
void give_view_its_size(GtkWidget* view, int width, int height) {
  GtkRequisition minimum{}, natural{};
  gtk_widget_get_preferred_size(view, &minimum, &natural);
  GtkAllocation allocation{0, 0, std::max(width, minimum.width), std::max(height, minimum.height)};
  gtk_widget_size_allocate(view, &allocation);
}

}  // namespace

GdkPixbuf* pixbuf_of(const Icon& icon) {
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

GtkWindowCore::GtkWindowCore(GtkBackend& backend, App& app, const WindowSettings& settings)
    : WindowCore(backend, settings), gtk_(backend), app_(app) {}

GtkWindowCore::~GtkWindowCore() {
  if (last_press_) gdk_event_free(last_press_);
  if (last_key_) gdk_event_free(last_key_);
}

void GtkWindowCore::build(WebKitWebView* related) {
  const WindowSettings& s = settings();
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, s.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(std::lround(s.width)),
                              static_cast<int>(std::lround(s.height)));
  gtk_window_set_decorated(window, s.decorations);
  // A window the user may not resize is still sized by its page: GTK would pin a non-resizable
  // window to its content's natural size, so fixed windows get equal minimum and maximum hints.
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_keep_above(window, s.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, s.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, s.skip_taskbar);
  if (!s.resizable) {
    fix_size(static_cast<int>(std::lround(s.width)), static_cast<int>(std::lround(s.height)));
  } else {
    keep_minimum_below(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  }
  if (s.parent)
    if (auto parent = app_.get_window(*s.parent))
      gtk_window_set_transient_for(
          window, GTK_WINDOW(static_cast<GtkWindowCore*>(parent->core().get())->widget()));
  if (s.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // Window lists and Alt+Tab show the program's own icon, installed or not.
  if (const auto& icon = app_.context().default_icon; icon && !icon->rgba.empty()) {
    GdkPixbuf* pixbuf = pixbuf_of(*icon);
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
  }
  // Without a compositor transparent pixels come out black: such a window is drawn opaque and the
  // page is told so, to draw itself square.
  const bool see_through =
      s.transparent && gdk_screen_is_composited(gtk_widget_get_screen(window_));
  if (see_through) {
    // The visual must be set before the window is realised.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_)))
      gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* boot =
      webkit_user_script_new(boot_script(label(), app_.context().page_boot_values).c_str(),
                             WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, boot);
  webkit_user_script_unref(boot);
  // Drawn without acceleration (below), the engine has no backdrop blur.
  std::string drawing = "document.documentElement.dataset.blur = 'none';";
  if (!see_through) drawing += "document.documentElement.dataset.compositor = 'none';";
  WebKitUserScript* flat =
      webkit_user_script_new(drawing.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, flat);
  webkit_user_script_unref(flat);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler,
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tasklark",
                   G_CALLBACK(on_script_message), this);

  WebKitSettings* web_settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(web_settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
  // Our small pages draw fine in software; composited, each view keeps its own GL surfaces (some
  // 20 MiB a view with a software GL) and takes over a second for its first frame.
  webkit_settings_set_hardware_acceleration_policy(web_settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  disable_hidden_page_throttling(web_settings);

  if (related)
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                         "user-content-manager", content, "settings", web_settings,
                                         nullptr));
  else
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", gtk_.web_context(),
                                         "user-content-manager", content, "settings", web_settings,
                                         nullptr));
  g_object_unref(content);
  g_object_unref(web_settings);
  if (see_through) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "key-press-event", G_CALLBACK(on_key_press), this);
  g_signal_connect(view_, "motion-notify-event", G_CALLBACK(on_motion_event), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button_release_event), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  give_view_its_size(GTK_WIDGET(view_), static_cast<int>(std::lround(s.width)),
                     static_cast<int>(std::lround(s.height)));

  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure_event), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);

  webkit_web_view_load_uri(view_, s.url.c_str());
  if (s.visible) gtk_widget_show(window_);
}

int GtkWindowCore::scale() const { return std::max(1, gtk_widget_get_scale_factor(window_)); }

void GtkWindowCore::on_press(GdkEventButton* event) {
  if (event->type != GDK_BUTTON_PRESS) return;
  if (last_press_) gdk_event_free(last_press_);
  last_press_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
}

void GtkWindowCore::on_key(GdkEventKey* event) {
  if (last_key_) gdk_event_free(last_key_);
  last_key_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
}

GdkEvent* GtkWindowCore::last_input() const {
  if (!last_key_) return last_press_;
  if (!last_press_) return last_key_;
  return gdk_event_get_time(last_key_) >= gdk_event_get_time(last_press_) ? last_key_ : last_press_;
}

void GtkWindowCore::on_motion(GtkWidget* widget, GdkEventMotion* event) {
  if (!drag_armed_ || !last_press_) return;
  const GdkEventButton& press = last_press_->button;
  const guint held = GDK_BUTTON1_MASK << (press.button - 1);
  if (!(event->state & held)) {
    drag_armed_ = false;
    return;
  }
  if (!gtk_drag_check_threshold(widget, static_cast<int>(press.x), static_cast<int>(press.y),
                                static_cast<int>(event->x), static_cast<int>(event->y))) {
    return;
  }
  drag_armed_ = false;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<int>(press.button),
                             static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                             event->time);
}

void GtkWindowCore::on_release() { drag_armed_ = false; }

void GtkWindowCore::on_configure() {
  if (!alive()) return;
  auto position = outer_position_impl();
  auto size = inner_size_impl();
  auto self = std::static_pointer_cast<detail::WindowCore>(
      app_.get_window(label()) ? app_.get_window(label())->core() : nullptr);
  if (!self) return;
  if (position && position.value() != last_position_) {
    last_position_ = *position;
    app_.window_event(self, Moved{*position});
  }
  if (alive() && size && size.value() != last_size_) {
    last_size_ = *size;
    app_.window_event(self, Resized{*size});
  }
}

void GtkWindowCore::on_focus(bool focused) {
  if (auto window = app_.get_window(label()); window && alive())
    app_.window_event(window->core(), Focused{focused});
}

void GtkWindowCore::on_delete() {
  if (auto window = app_.get_window(label()); window && alive()) {
    bool unused = false;
    app_.window_event(window->core(), CloseRequested{&unused});
  }
}

void GtkWindowCore::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  // The reply must be made in the context of the value that came in.
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const char* uri = webkit_web_view_get_uri(view_);
  const std::string origin = uri ? origin_of(uri).value_or("") : "";
  auto window = app_.get_window(label());
  auto answer = [context, reply](std::string reply_text) {
    JSCValue* result = jsc_value_new_string(context, reply_text.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };
  if (!window || !text) {
    answer(reply_err(text ? "window not found" : "malformed call"));
  } else {
    app_.page_message(window->core(), origin, text, std::move(answer));
  }
  g_free(text);
}

}  // namespace tasklark::shell::gtk
