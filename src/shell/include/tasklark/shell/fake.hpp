#pragma once
// The in-memory backend, for host tests. Link tasklark_shell_fake instead of tasklark_shell_gtk.
//
// It records every call that reaches the platform, keeps a model of windows, monitors, menus and
// icons, raises icon, menu and window events on demand, plays a page's calls, and fails a chosen
// operation. The thread that calls start(), pump() or run() is the main thread.

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tasklark/shell/app.hpp"
#include "tasklark/shell/result.hpp"
#include "tasklark/shell/types.hpp"

namespace tasklark::shell::fake {

// One platform call: `op` names it ("window:show", "menu_item:set_text", "tray:create", ...),
// `target` is the window label, menu-item id or icon id it acted on.
struct Call {
  std::string op;
  std::string target;
  nlohmann::json args;
};

struct WindowModel {
  WindowSettings settings;
  bool visible = false;
  bool focused = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  PhysicalPosition position;           // outer top-left corner
  PhysicalSize size;                   // inner size; the fake's frame adds nothing
  std::vector<nlohmann::json> events;  // {name, payload, source} delivered to its page, in order
};

class Controller {
 public:
  virtual ~Controller() = default;

  // Operations named as in Call::op. Calls whose op (and target, unless empty) match fail with
  // `error`.
  virtual void fail(std::string op, std::string error, std::string target = {}) = 0;
  virtual void clear_failures() = 0;
  virtual std::vector<Call> calls() const = 0;
  virtual std::vector<Call> calls(const std::string& op) const = 0;
  virtual void clear_calls() = 0;

  // Default: one 1920 x 1080 monitor at 0, 0, scale 1, primary.
  virtual void set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary) = 0;

  // Runs what run() would before its loop: the context's windows, then setup.
  virtual Result<void> start() = 0;
  // Runs queued main-thread work; answers how many tasks ran.
  virtual std::size_t pump() = 0;
  // Pumps until `done` holds or the time runs out; answers `done()`.
  virtual bool pump_until(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) = 0;
  virtual std::optional<int> exit_status() const = 0;

  // User actions.
  virtual void choose_menu_item(const std::string& tray_id, const std::string& item_id) = 0;
  virtual void icon_event(const std::string& tray_id, IconEvent event) = 0;
  // Answers whether the window closed (false: the handler prevented it).
  virtual bool request_close(const std::string& label) = 0;
  virtual void move_window(const std::string& label, PhysicalPosition position) = 0;
  virtual void resize_window(const std::string& label, PhysicalSize size) = 0;
  virtual void focus_window(const std::string& label, bool focused) = 0;
  virtual void press_shortcut(const std::string& shortcut, bool pressed = true) = 0;
  // The program started again on the same profile, handing over to this copy.
  virtual void start_again() = 0;
  // Whether a notification area shows the icons (default: yes).
  virtual void set_notification_area(bool present) = 0;
  // Whether the desktop lets the program place its windows (default: yes; no: Wayland alone).
  virtual void set_places_windows(bool places) = 0;
  // The next popup menus answer these entry ids (nullopt: dismissed); with none queued, dismissed.
  virtual void queue_popup_choice(std::optional<std::string> id) = 0;
  virtual void set_save_dialog_answer(std::optional<std::string> path) = 0;

  // A page's call as JSON text {"op", "args"}; pumps until the reply text arrives (or "" on
  // timeout).
  virtual std::string page_call(const std::string& label, const std::string& request,
                                std::string origin = std::string(kAppOrigin)) = 0;

  // The model.
  virtual std::optional<WindowModel> window(const std::string& label) const = 0;
  virtual std::string clipboard() const = 0;
  virtual std::optional<std::string> file(const std::string& path) const = 0;
  virtual bool autostart() const = 0;
  virtual std::vector<std::string> shortcuts() const = 0;
  virtual bool tray_visible(const std::string& id) const = 0;
};

// The controller of an application built with the fake backend.
Controller& controller(App& app);

}  // namespace tasklark::shell::fake
