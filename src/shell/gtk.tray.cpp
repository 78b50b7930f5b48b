// The notification-area icon: a StatusNotifier item where a host watches for one, else an X11 tray
// icon. Without either the icon simply is not shown, and says so (in_notification_area).

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include "gtk.backend.hpp"
#include "internal.hpp"

namespace tasklark::shell::gtk {

namespace {

// Asks the session bus, with a 1000 ms timeout, whether the StatusNotifierWatcher name has an
// owner. A missing bus, or a call that fails or times out, counts as not watched. Each call is a
// synchronous bus round trip.
bool status_notifier_watched() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

// init creates at most one of indicator_ and status_icon_, or neither. Each *_impl touches only
// the one that is non-null, so on a tray with neither they do nothing and still succeed.
class GtkTray final : public detail::TrayCore {
 public:
  GtkTray(App& app, TrayIconSettings settings) : TrayCore(std::move(settings)), app_(app) {}

  Result<void> init() {
    const auto& s = settings();
    if (s.menu) attach_menu_owner(*s.menu->data(), &app_, this);
    // A watcher on the bus wins even under X11; the status icon is only the fallback.
    if (status_notifier_watched()) return init_indicator();
    // The older tray is an X11 one: under Wayland alone no notification area could show it.
    if (!g_str_has_prefix(G_OBJECT_TYPE_NAME(gdk_display_get_default()), "GdkX11")) return {};
    return init_status_icon();
  }

  // The indicator has no tooltip here, so the text becomes its title.
  Result<void> set_tooltip_impl(const std::string& tooltip) override {
    if (status_icon_) gtk_status_icon_set_tooltip_text(status_icon_, tooltip.c_str());
    if (indicator_) app_indicator_set_title(indicator_, tooltip.c_str());
    return {};
  }
  // The status icon takes a pixbuf directly, while the indicator needs a fresh file from
  // write_icon. If writing fails, the indicator keeps its old image and the call still succeeds.
  Result<void> set_icon_impl(const Icon& icon) override {
    if (status_icon_) {
      GdkPixbuf* pixbuf = pixbuf_of(icon);
      gtk_status_icon_set_from_pixbuf(status_icon_, pixbuf);
      g_object_unref(pixbuf);
    }
    if (indicator_) {
      if (auto name = write_icon(icon); name)
        app_indicator_set_icon_full(indicator_, name->c_str(), "");
    }
    return {};
  }
  // An empty menu changes nothing here. The status icon has no menu set on it at all: deliver
  // looks up the current menu at click time.
  Result<void> set_menu_impl(const std::optional<Menu>& menu) override {
    if (menu) attach_menu_owner(*menu->data(), &app_, this);
    if (indicator_ && menu)
      app_indicator_set_menu(indicator_, GTK_MENU(menu_widget(*menu->data())));
    return {};
  }
  // Hiding makes the indicator passive rather than removing it, so showing it again only flips the
  // status back.
  Result<void> set_visible_impl(bool visible) override {
    if (status_icon_) gtk_status_icon_set_visible(status_icon_, visible);
    if (indicator_)
      app_indicator_set_status(
          indicator_, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
    return {};
  }
  // The indicator answers by asking the bus again on every call, so a watcher that has gone away
  // since init is noticed.
  bool in_notification_area_impl() override {
    if (indicator_) return status_notifier_watched();
    return status_icon_ && gtk_status_icon_is_embedded(status_icon_);
  }
  // rmdir only succeeds on an empty folder. The folder holds just the current image, because
  // write_icon unlinks the previous one before each save.
  void remove_impl() override {
    if (status_icon_) {
      gtk_status_icon_set_visible(status_icon_, FALSE);
      g_object_unref(status_icon_);
      status_icon_ = nullptr;
    }
    if (indicator_) {
      app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator_);
      indicator_ = nullptr;
    }
    if (!icon_folder_.empty()) {
      ::unlink((icon_folder_ + "/" + icon_name_ + ".png").c_str());
      ::rmdir(icon_folder_.c_str());
    }
  }

 private:
  // The StatusNotifier host reads the icon from a file.
  std::optional<std::string> write_icon(const Icon& icon) {
    // The folder is made once per tray, on first use. mkdtemp rewrites the XXXXXX in place, hence
    // folder.data().
    if (icon_folder_.empty()) {
      const char* runtime = g_get_user_runtime_dir();
      std::string folder = std::string(runtime ? runtime : "/tmp") + "/tasklark-XXXXXX";
      if (!mkdtemp(folder.data())) return std::nullopt;
      icon_folder_ = folder;
    }
    // Each image gets a new name, e.g. a tray with id main writes tray-main-1.png, then
    // tray-main-2.png. The indicator is always handed a name it has not seen, and only one image
    // file stays on disk.
    ++generation_;
    if (!icon_name_.empty()) ::unlink((icon_folder_ + "/" + icon_name_ + ".png").c_str());
    icon_name_ = "tray-" + id() + "-" + std::to_string(generation_);
    GdkPixbuf* pixbuf = pixbuf_of(icon);
    const bool saved = gdk_pixbuf_save(pixbuf, (icon_folder_ + "/" + icon_name_ + ".png").c_str(),
                                       "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    if (!saved) return std::nullopt;
    // During init_indicator, indicator_ already exists here, so the path is also set on the first
    // write.
    if (indicator_) app_indicator_set_icon_theme_path(indicator_, icon_folder_.c_str());
    return icon_name_;
  }

  Result<void> init_indicator() {
    const auto& s = settings();
    // The process id keeps two running processes with the same tray id apart, e.g. id main in
    // process 4242 gives tasklark-main-4242.
    const std::string unique = "tasklark-" + s.id + "-" + std::to_string(getpid());
    indicator_ = app_indicator_new(unique.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    auto name = write_icon(s.icon);
    if (!name) return Error{"cannot write the notification-area icon's image"};
    app_indicator_set_icon_theme_path(indicator_, icon_folder_.c_str());
    app_indicator_set_icon_full(indicator_, name->c_str(), s.tooltip.c_str());
    app_indicator_set_title(indicator_, s.tooltip.c_str());
    if (s.menu) app_indicator_set_menu(indicator_, GTK_MENU(menu_widget(*s.menu->data())));
    // The indicator is built fully (icon, title, menu) before it is made active.
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
  }

  Result<void> init_status_icon() {
    const auto& s = settings();
    // GtkStatusIcon is deprecated; the warnings are silenced for this block only.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkPixbuf* pixbuf = pixbuf_of(s.icon);
    status_icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    gtk_status_icon_set_tooltip_text(status_icon_, s.tooltip.c_str());
    gtk_status_icon_set_title(status_icon_, s.tooltip.c_str());
    g_signal_connect(status_icon_, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(status_icon_, "button-release-event", G_CALLBACK(on_button), this);
    // The icon otherwise keeps left clicks for itself.
    g_signal_connect(status_icon_, "activate", G_CALLBACK(on_activate), this);
    gtk_status_icon_set_visible(status_icon_, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return {};
  }

  // Button 1 maps to left, 3 to right and any other to middle, at screen coordinates. Double and
  // triple press events fall through unhandled. Handled presses and releases return TRUE, so the
  // icon's own handling never sees them.
  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return FALSE;
    const bool up = event->type == GDK_BUTTON_RELEASE;
    IconEvent icon{
        IconEventKind::Click,
        event->button == 1   ? MouseButton::Left
        : event->button == 3 ? MouseButton::Right
                             : MouseButton::Middle,
        up ? ButtonState::Up : ButtonState::Down,
        {static_cast<std::int32_t>(event->x_root), static_cast<std::int32_t>(event->y_root)},
        self->id()};
    // The release time lets on_activate recognise the activate signal raised by this same left
    // click.
    if (up && icon.button == MouseButton::Left) self->last_left_release_ = event->time;
    self->deliver(icon, reinterpret_cast<GdkEvent*>(event));
    return TRUE;
  }

  static void on_activate(GtkStatusIcon*, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    const guint32 now = gtk_get_current_event_time();
    // An activate carrying the time of an already delivered left release is dropped. Any other
    // activate becomes a left-button release with no position and no trigger event.
    if (self->last_left_release_ && now == self->last_left_release_) return;
    self->deliver(
        IconEvent{IconEventKind::Click, MouseButton::Left, ButtonState::Up, {}, self->id()},
        nullptr);
  }

  // The settings callback hears every event first. A menu opens only on a release, of the right
  // button, or of the left when menu_on_left_click is set, and is placed using the triggering
  // event.
  void deliver(const IconEvent& event, GdkEvent* trigger) {
    const auto& s = settings();
    if (s.on_icon_event) s.on_icon_event(app_, event);
    const bool release = event.kind == IconEventKind::Click && event.state == ButtonState::Up;
    const bool opens = event.button == MouseButton::Right ||
                       (event.button == MouseButton::Left && s.menu_on_left_click);
    if (auto current = menu(); release && opens && current)
      gtk_menu_popup_at_pointer(GTK_MENU(menu_widget(*current->data())), trigger);
  }

  App& app_;
  AppIndicator* indicator_ = nullptr;
  GtkStatusIcon* status_icon_ = nullptr;
  std::string icon_folder_;
  std::string icon_name_;
  unsigned generation_ = 0;
  guint32 last_left_release_ = 0;
};

}  // namespace

// Only an init error discards the tray; a tray that found no notification area is still returned.
Result<std::shared_ptr<detail::TrayCore>> make_tray(App& app, TrayIconSettings settings) {
  auto tray = std::make_shared<GtkTray>(app, std::move(settings));
  if (auto ok = tray->init(); !ok) return ok.take_error();
  return std::shared_ptr<detail::TrayCore>(tray);
}

}  // namespace tasklark::shell::gtk
