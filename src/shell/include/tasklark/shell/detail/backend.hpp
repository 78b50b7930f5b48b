#pragma once
// What a backend implements. The public handles check their arguments and the thread, then call
// these.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tasklark/shell/menu.hpp"
#include "tasklark/shell/result.hpp"
#include "tasklark/shell/tray.hpp"
#include "tasklark/shell/types.hpp"

namespace tasklark::shell {
class App;
}

namespace tasklark::shell::detail {

class Backend;

struct MenuItemData {
  Backend* backend = nullptr;
  std::string id;
  MenuItemKind kind = MenuItemKind::Item;
  mutable std::mutex mutex;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::shared_ptr<void> native;  // the backend's own record
};

struct MenuData {
  std::vector<std::shared_ptr<MenuItemData>> items;
  std::shared_ptr<void> native;
};

// An entry of a popup menu built by the page.
struct PopupItem {
  enum class Kind { Item, Check, Separator, Submenu } kind = Kind::Item;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::vector<PopupItem> items;
};

// Where a popup menu opens: below this rectangle of the window's page, in its logical pixels.
// Without one it opens at the pointer.
struct PopupAnchor {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct SaveDialogOptions {
  // What the dialog is for, as its title says.
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  struct Filter {
    std::string name;
    std::vector<std::string> extensions;
  };
  std::vector<Filter> filters;
};

using Reply = std::function<void(Result<nlohmann::json>)>;

class WindowCore {
 public:
  WindowCore(Backend& backend, WindowSettings settings)
      : backend_(backend), settings_(std::move(settings)) {}
  virtual ~WindowCore() = default;

  const std::string& label() const { return settings_.label; }
  const WindowSettings& settings() const { return settings_; }
  Backend& backend() const { return backend_; }
  bool alive() const { return alive_; }
  void mark_destroyed() { alive_ = false; }

  virtual Result<bool> is_visible_impl() = 0;
  virtual Result<bool> is_focused_impl() = 0;
  virtual Result<void> show_impl() = 0;
  virtual Result<void> hide_impl() = 0;
  virtual Result<void> set_focus_impl() = 0;
  virtual Result<void> center_impl() = 0;
  virtual Result<void> set_position_impl(PhysicalPosition position) = 0;
  virtual Result<void> set_size_impl(PhysicalSize size) = 0;
  virtual Result<PhysicalPosition> inner_position_impl() = 0;
  virtual Result<PhysicalPosition> outer_position_impl() = 0;
  virtual Result<PhysicalSize> inner_size_impl() = 0;
  virtual Result<PhysicalSize> outer_size_impl() = 0;
  virtual Result<double> scale_factor_impl() = 0;
  virtual Result<void> set_always_on_top_impl(bool value) = 0;
  virtual Result<void> set_skip_taskbar_impl(bool skip) = 0;
  virtual Result<void> start_dragging_impl() = 0;
  virtual Result<std::optional<Monitor>> current_monitor_impl() = 0;
  virtual Result<void> close_impl() = 0;
  // Destroys the window without asking (exit).
  virtual void destroy_impl() = 0;
  // Runs a script in the page; nothing comes back.
  virtual void run_script_impl(const std::string& script) = 0;
  // Runs an async function body in the page; `done` gets its answer on the main thread.
  virtual Result<void> evaluate_impl(std::string body,
                                     std::function<void(Result<nlohmann::json>)> done) = 0;

 private:
  Backend& backend_;
  WindowSettings settings_;
  std::atomic<bool> alive_{true};
};

class TrayCore {
 public:
  explicit TrayCore(TrayIconSettings settings) : settings_(std::move(settings)) {}
  virtual ~TrayCore() = default;

  const std::string& id() const { return settings_.id; }
  std::string tooltip() const {
    std::lock_guard guard(mutex_);
    return settings_.tooltip;
  }
  std::optional<Menu> menu() const {
    std::lock_guard guard(mutex_);
    return settings_.menu;
  }
  const TrayIconSettings& settings() const { return settings_; }
  void store_tooltip(std::string tooltip) {
    std::lock_guard guard(mutex_);
    settings_.tooltip = std::move(tooltip);
  }
  void store_menu(std::optional<Menu> menu) {
    std::lock_guard guard(mutex_);
    settings_.menu = std::move(menu);
  }

  virtual Result<void> set_tooltip_impl(const std::string& tooltip) = 0;
  virtual Result<void> set_icon_impl(const Icon& icon) = 0;
  virtual Result<void> set_menu_impl(const std::optional<Menu>& menu) = 0;
  virtual Result<void> set_visible_impl(bool visible) = 0;
  virtual bool in_notification_area_impl() = 0;
  virtual void remove_impl() = 0;

 private:
  mutable std::mutex mutex_;
  TrayIconSettings settings_;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Runs the loop; calls app.ready() once it runs. Answers the exit status or the reason it
  // stopped.
  virtual Result<int> run_impl(App& app) = 0;
  virtual void exit_impl(int status) = 0;
  // One copy per profile (App::single_instance): gives the profile up and takes it back.
  virtual void release_instance_impl() = 0;
  virtual void reclaim_instance_impl() = 0;
  virtual void post_impl(std::function<void()> task) = 0;
  virtual bool on_main_thread_impl() const = 0;

  virtual Result<std::shared_ptr<WindowCore>> create_window_impl(
      App& app, const WindowSettings& settings) = 0;
  virtual Result<std::vector<Monitor>> monitors_impl() = 0;
  virtual Result<std::optional<Monitor>> primary_monitor_impl() = 0;
  virtual bool places_windows_impl() const = 0;

  virtual Result<void> create_menu_item_impl(MenuItemData& item) = 0;
  virtual Result<void> set_item_text_impl(MenuItemData& item, const std::string& text) = 0;
  virtual Result<void> set_item_enabled_impl(MenuItemData& item, bool enabled) = 0;
  virtual Result<void> set_item_checked_impl(MenuItemData& item, bool checked) = 0;
  virtual Result<void> create_menu_impl(MenuData& menu) = 0;
  virtual Result<std::shared_ptr<TrayCore>> create_tray_impl(App& app,
                                                             TrayIconSettings settings) = 0;

  // The page's facilities. Replies may come later, on the main thread.
  virtual void popup_menu_impl(WindowCore& window, std::vector<PopupItem> items,
                               std::optional<PopupAnchor> anchor, Reply reply) = 0;
  virtual void clipboard_read_impl(Reply reply) = 0;
  virtual Result<void> clipboard_write_impl(const std::string& text) = 0;
  virtual void save_dialog_impl(WindowCore& window, SaveDialogOptions options, Reply reply) = 0;
  virtual Result<void> write_text_file_impl(const std::string& path,
                                            const std::string& contents) = 0;
  // Answers {"trigger": what the desktop bound, in its words}; the desktop may ask its user first.
  virtual void register_shortcut_impl(const std::string& label, const std::string& shortcut,
                                      Reply reply) = 0;
  virtual Result<void> unregister_shortcut_impl(const std::string& label,
                                                const std::string& shortcut) = 0;
  virtual Result<void> autostart_enable_impl() = 0;
  virtual Result<void> autostart_disable_impl() = 0;
  virtual Result<bool> autostart_is_enabled_impl() = 0;
  // A message of the program's own, in a window of its own that the user dismisses.
  virtual Result<void> show_message_impl(const std::string& title, const std::string& text) = 0;
};

// The backend linked into the program: the gtk library or the fake one defines it.
std::unique_ptr<Backend> make_backend();

}  // namespace tasklark::shell::detail
