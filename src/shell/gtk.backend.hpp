#pragma once
// The GTK 3 + WebKitGTK backend's shared declarations.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tasklark/shell/app.hpp"
#include "tasklark/shell/detail/backend.hpp"

namespace tasklark::shell::gtk {

// GTK's mnemonic character: a literal '_' is written twice.
std::string escape_mnemonic(const std::string& text);

class GtkBackend;

// A GdkPixbuf of the icon's pixels (a new reference).
GdkPixbuf* pixbuf_of(const Icon& icon);

// One copy per profile (gtk.instance.cpp): the application identifier's name on the session bus
// and a lock on the profile's folder.
class Instance {
 public:
  enum class Claim { Running, HandedOver, Refused };
  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance();

  // Takes the profile for this process, or hands over to the copy that runs on it (which then
  // shows its window), or finds it held by a copy that cannot be reached.
  Claim claim(App& app);
  // What a refused start says.
  std::string refusal() const;
  void release();
  void reclaim();

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  bool own_name();
  bool hand_over();

  App* app_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint object_ = 0;
  bool named_ = false;
  int lock_ = -1;
  std::string name_;
  std::string path_;
  std::string profile_;
};

class GtkWindowCore final : public detail::WindowCore {
 public:
  GtkWindowCore(GtkBackend& backend, App& app, const WindowSettings& settings);
  ~GtkWindowCore() override;
  void build(WebKitWebView* related);

  Result<bool> is_visible_impl() override;
  Result<bool> is_focused_impl() override;
  Result<void> show_impl() override;
  Result<void> hide_impl() override;
  Result<void> set_focus_impl() override;
  Result<void> center_impl() override;
  Result<void> set_position_impl(PhysicalPosition position) override;
  Result<void> set_size_impl(PhysicalSize size) override;
  Result<PhysicalPosition> inner_position_impl() override;
  Result<PhysicalPosition> outer_position_impl() override;
  Result<PhysicalSize> inner_size_impl() override;
  Result<PhysicalSize> outer_size_impl() override;
  Result<double> scale_factor_impl() override;
  Result<void> set_always_on_top_impl(bool value) override;
  Result<void> set_skip_taskbar_impl(bool skip) override;
  Result<void> start_dragging_impl() override;
  Result<std::optional<Monitor>> current_monitor_impl() override;
  Result<void> close_impl() override;
  void destroy_impl() override;
  void run_script_impl(const std::string& script) override;
  Result<void> evaluate_impl(std::string body,
                             std::function<void(Result<nlohmann::json>)> done) override;

  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }
  GdkEvent* last_press() const { return last_press_; }
  // The newer of the last button press and the last key press: what a popup opened now answers to.
  GdkEvent* last_input() const;
  int scale() const;

  // Signal entry points.
  void on_press(GdkEventButton* event);
  void on_key(GdkEventKey* event);
  void on_motion(GtkWidget* widget, GdkEventMotion* event);
  void on_release();
  void fix_size(int width, int height);
  void keep_minimum_below(int width, int height);
  void on_configure();
  void on_focus(bool focused);
  void on_delete();
  void on_message(JSCValue* value, WebKitScriptMessageReply* reply);

 private:
  GtkBackend& gtk_;
  App& app_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GdkEvent* last_press_ = nullptr;
  GdkEvent* last_key_ = nullptr;
  bool drag_armed_ = false;
  std::optional<PhysicalPosition> last_position_;
  std::optional<PhysicalSize> last_size_;
  // Where the window stood when it was hidden: window managers place a re-shown window anew.
  std::optional<std::pair<int, int>> hidden_at_;
  std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

class GtkBackend final : public detail::Backend {
 public:
  GtkBackend();

  Result<int> run_impl(App& app) override;
  void exit_impl(int status) override;
  void release_instance_impl() override { instance_.release(); }
  void reclaim_instance_impl() override { instance_.reclaim(); }
  void post_impl(std::function<void()> task) override;
  bool on_main_thread_impl() const override;

  Result<std::shared_ptr<detail::WindowCore>> create_window_impl(
      App& app, const WindowSettings& settings) override;
  Result<std::vector<Monitor>> monitors_impl() override;
  Result<std::optional<Monitor>> primary_monitor_impl() override;
  bool places_windows_impl() const override;

  Result<void> create_menu_item_impl(detail::MenuItemData& item) override;
  Result<void> set_item_text_impl(detail::MenuItemData& item, const std::string& text) override;
  Result<void> set_item_enabled_impl(detail::MenuItemData& item, bool enabled) override;
  Result<void> set_item_checked_impl(detail::MenuItemData& item, bool checked) override;
  Result<void> create_menu_impl(detail::MenuData& menu) override;
  Result<std::shared_ptr<detail::TrayCore>> create_tray_impl(App& app,
                                                             TrayIconSettings settings) override;

  void popup_menu_impl(detail::WindowCore& window, std::vector<detail::PopupItem> items,
                       std::optional<detail::PopupAnchor> anchor, detail::Reply reply) override;
  void clipboard_read_impl(detail::Reply reply) override;
  Result<void> clipboard_write_impl(const std::string& text) override;
  void save_dialog_impl(detail::WindowCore& window, detail::SaveDialogOptions options,
                        detail::Reply reply) override;
  Result<void> write_text_file_impl(const std::string& path, const std::string& contents) override;
  void register_shortcut_impl(const std::string& label, const std::string& shortcut,
                              detail::Reply reply) override;
  Result<void> unregister_shortcut_impl(const std::string& label,
                                        const std::string& shortcut) override;
  Result<void> autostart_enable_impl() override;
  Result<void> autostart_disable_impl() override;
  Result<bool> autostart_is_enabled_impl() override;
  Result<void> show_message_impl(const std::string& title, const std::string& text) override;

  WebKitWebContext* web_context() const { return web_context_; }
  WebKitWebView* first_view() const;
  App* app() const { return app_; }
  const std::string& unpacked(const Asset& asset);
  Monitor monitor_of(GdkMonitor* monitor) const;

 private:
  Result<void> init_web_context();
  Result<void> trust_certificate(const std::string& file);

  App* app_ = nullptr;
  std::thread::id main_;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::weak_ptr<GtkWindowCore>> views_;
  std::map<std::string_view, std::string> unpacked_;
  std::optional<int> exit_status_;
  Instance instance_;
};

// Notification-area icons (gtk.tray.cpp).
Result<std::shared_ptr<detail::TrayCore>> make_tray(App& app, TrayIconSettings settings);
// Global shortcuts: the desktop's GlobalShortcuts portal where the session offers it
// (gtk.portal_shortcut.cpp), else X11 key grabs (gtk.shortcut.cpp); a press reaches the page of
// `label`. `reply` gets {"trigger": what the desktop bound}.
void bind_shortcut(App& app, const std::string& label, const std::string& shortcut,
                   detail::Reply reply);
Result<void> unbind_shortcut(const std::string& label, const std::string& shortcut);
Result<void> grab_shortcut(App& app, const std::string& label, const std::string& shortcut);
Result<void> ungrab_shortcut(const std::string& label, const std::string& shortcut);
// The portal's side (gtk.portal_shortcut.cpp). `unavailable` runs when the session has no portal
// that binds global shortcuts.
void portal_bind(App& app, const std::string& label, const std::string& shortcut,
                 detail::Reply reply, std::function<void()> unavailable);
// Answers whether the portal held `shortcut` for `label`.
bool portal_unbind(const std::string& label, const std::string& shortcut);
// Menus (gtk.menu.cpp).
GtkWidget* menu_widget(const detail::MenuData& menu);
void attach_menu_owner(const detail::MenuData& menu, App* app, detail::TrayCore* owner);

// The "context-menu" handler of every web view: the engine's own menu is never shown.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer);

}  // namespace tasklark::shell::gtk
