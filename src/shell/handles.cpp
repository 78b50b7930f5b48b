// The public handles: argument and thread checks, then the backend.

#include <cmath>

#include "internal.hpp"
#include "tasklark/shell/app.hpp"
#include "tasklark/shell/detail/backend.hpp"

namespace tasklark::shell {

namespace {

constexpr const char* kWindowNotFound = "window not found";
constexpr const char* kOffMainThread = "window operations must run on the main thread";

// A dead or missing core is reported before the thread check, so a closed window answers "window
// not found" from any thread.
Result<void> usable(const std::shared_ptr<detail::WindowCore>& core) {
  if (!core || !core->alive()) return Error{kWindowNotFound};
  if (!core->backend().on_main_thread_impl()) return Error{kOffMainThread};
  return {};
}

bool finite(double value) { return std::isfinite(value); }

}  // namespace

// Window

Window::Window(std::shared_ptr<detail::WindowCore> core) : core_(std::move(core)) {}

const std::string& Window::label() const { return core_->label(); }
bool Window::exists() const { return core_ && core_->alive(); }

// The argument is pasted after core_->, so each use is a method call expression. Its result is
// returned only when usable passed.
#define TASKLARK_WINDOW_CALL(call)    \
  if (auto ok = usable(core_); !ok) { \
    return ok.take_error();           \
  }                                   \
  return core_->call

Result<bool> Window::is_visible() const { TASKLARK_WINDOW_CALL(is_visible_impl()); }
Result<bool> Window::is_focused() const { TASKLARK_WINDOW_CALL(is_focused_impl()); }
Result<void> Window::show() const { TASKLARK_WINDOW_CALL(show_impl()); }
Result<void> Window::hide() const { TASKLARK_WINDOW_CALL(hide_impl()); }
Result<void> Window::set_focus() const { TASKLARK_WINDOW_CALL(set_focus_impl()); }
Result<void> Window::center() const { TASKLARK_WINDOW_CALL(center_impl()); }
Result<PhysicalPosition> Window::inner_position() const {
  TASKLARK_WINDOW_CALL(inner_position_impl());
}
Result<PhysicalPosition> Window::outer_position() const {
  TASKLARK_WINDOW_CALL(outer_position_impl());
}
Result<PhysicalSize> Window::inner_size() const { TASKLARK_WINDOW_CALL(inner_size_impl()); }
Result<PhysicalSize> Window::outer_size() const { TASKLARK_WINDOW_CALL(outer_size_impl()); }
Result<double> Window::scale_factor() const { TASKLARK_WINDOW_CALL(scale_factor_impl()); }
Result<void> Window::set_always_on_top(bool value) const {
  TASKLARK_WINDOW_CALL(set_always_on_top_impl(value));
}
Result<void> Window::set_skip_taskbar(bool skip) const {
  TASKLARK_WINDOW_CALL(set_skip_taskbar_impl(skip));
}
Result<void> Window::start_dragging() const { TASKLARK_WINDOW_CALL(start_dragging_impl()); }
Result<std::optional<Monitor>> Window::current_monitor() const {
  TASKLARK_WINDOW_CALL(current_monitor_impl());
}
Result<void> Window::close() const { TASKLARK_WINDOW_CALL(close_impl()); }
Result<void> Window::evaluate(std::string body,
                              std::function<void(Result<nlohmann::json>)> done) const {
  // The handler is checked before the window, so a missing handler gives this error even for a
  // dead window.
  if (!done) return Error{"an evaluation needs a handler for its answer"};
  TASKLARK_WINDOW_CALL(evaluate_impl(std::move(body), std::move(done)));
}
Result<void> Window::set_position(PhysicalPosition position) const {
  TASKLARK_WINDOW_CALL(set_position_impl(position));
}
Result<void> Window::set_size(PhysicalSize size) const {
  // Zero is refused here, before the backend's clamp to 1 could quietly accept it.
  if (size.width == 0 || size.height == 0) return Error{"a window size must not be zero"};
  TASKLARK_WINDOW_CALL(set_size_impl(size));
}

#undef TASKLARK_WINDOW_CALL

Result<void> Window::set_position(LogicalPosition position) const {
  // NaN and infinity are refused first. The scale comes through scale_factor, so a dead window or
  // the wrong thread surfaces here. For example, (100.4, 50.6) at scale 2 rounds to (201, 101).
  // The 1e9 bound keeps the cast inside int32.
  if (!finite(position.x) || !finite(position.y)) return Error{"a position must be finite"};
  auto scale = scale_factor();
  if (!scale) return scale.take_error();
  const double x = std::round(position.x * *scale), y = std::round(position.y * *scale);
  if (std::abs(x) > 1e9 || std::abs(y) > 1e9) return Error{"a position is out of range"};
  return set_position(PhysicalPosition{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
}

Result<void> Window::set_size(LogicalSize size) const {
  // The 1e6 cap bounds the product before the unsigned cast. A size such as 0.2 at scale 1 passes
  // this check, rounds to 0 and is then refused by the physical overload. For example, 300.25 at
  // scale 2 gives lround(600.5) = 601.
  if (!finite(size.width) || !finite(size.height) || size.width <= 0 || size.height <= 0 ||
      size.width > 1e6 || size.height > 1e6)
    return Error{"a window size must be positive"};
  auto scale = scale_factor();
  if (!scale) return scale.take_error();
  return set_size(PhysicalSize{static_cast<std::uint32_t>(std::lround(size.width * *scale)),
                               static_cast<std::uint32_t>(std::lround(size.height * *scale))});
}

// Menu entries

const std::string& MenuItem::id() const { return data_->id; }
MenuItemKind MenuItem::kind() const { return data_->kind; }
// text, enabled and checked are read under the item's mutex because the setters write them under
// it.
std::string MenuItem::text() const {
  std::lock_guard guard(data_->mutex);
  return data_->text;
}
bool MenuItem::is_enabled() const {
  std::lock_guard guard(data_->mutex);
  return data_->enabled;
}
bool MenuItem::is_checked() const {
  std::lock_guard guard(data_->mutex);
  return data_->checked;
}

// The backend is asked first. The cached text changes only when the backend accepted it, so text()
// never reports a value that was not applied.
Result<void> MenuItem::set_text(std::string text) {
  if (data_->kind == MenuItemKind::Separator) return Error{"a separator has no text"};
  if (auto ok = data_->backend->set_item_text_impl(*data_, text); !ok) return ok;
  std::lock_guard guard(data_->mutex);
  data_->text = std::move(text);
  return {};
}

Result<void> MenuItem::set_enabled(bool enabled) {
  if (data_->kind == MenuItemKind::Separator) return Error{"a separator cannot be enabled"};
  if (auto ok = data_->backend->set_item_enabled_impl(*data_, enabled); !ok) return ok;
  std::lock_guard guard(data_->mutex);
  data_->enabled = enabled;
  return {};
}

// Only check items carry a checked state, and the error names the item's id.
Result<void> MenuItem::set_checked(bool checked) {
  if (data_->kind != MenuItemKind::Check)
    return Error{"menu item " + data_->id + " is not a check item"};
  if (auto ok = data_->backend->set_item_checked_impl(*data_, checked); !ok) return ok;
  std::lock_guard guard(data_->mutex);
  data_->checked = checked;
  return {};
}

// Each handle wraps the shared data, so changes made through any handle show in every other.
std::vector<MenuItem> Menu::items() const {
  std::vector<MenuItem> items;
  for (const auto& data : data_->items) items.emplace_back(data);
  return items;
}

std::optional<MenuItem> Menu::find(const std::string& id) const {
  // Separators are skipped even when their id matches, and with duplicate ids the first match
  // wins.
  for (const auto& data : data_->items)
    if (data->kind != MenuItemKind::Separator && data->id == id) return MenuItem(data);
  return std::nullopt;
}

// Notification-area icons

const std::string& TrayIcon::id() const { return core_->id(); }
std::string TrayIcon::tooltip() const { return core_->tooltip(); }
std::optional<Menu> TrayIcon::menu() const { return core_->menu(); }

// As with menu items, the stored tooltip changes only after the backend accepted it.
Result<void> TrayIcon::set_tooltip(std::string tooltip) const {
  if (auto ok = core_->set_tooltip_impl(tooltip); !ok) return ok;
  core_->store_tooltip(std::move(tooltip));
  return {};
}

Result<void> TrayIcon::set_icon(Icon icon) const {
  // The product is computed in size_t. For example, a 16 by 16 icon needs exactly 1024 bytes.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
    return Error{"an icon needs width * height * 4 bytes of RGBA"};
  // The icon is passed to the backend but not stored in the core.
  return core_->set_icon_impl(icon);
}

Result<void> TrayIcon::set_menu(std::optional<Menu> menu) const {
  // A menu the backend refuses is not stored, so menu() keeps answering the previous one.
  if (auto ok = core_->set_menu_impl(menu); !ok) return ok;
  core_->store_menu(std::move(menu));
  return {};
}

Result<void> TrayIcon::set_visible(bool visible) const { return core_->set_visible_impl(visible); }
bool TrayIcon::in_notification_area() const { return core_->in_notification_area_impl(); }

// Resolver

void Resolver::resolve(nlohmann::json value) const { state_->settle(std::move(value)); }
// The text is wrapped in an Error, which settle takes as the rejection.
void Resolver::reject(std::string error) const { state_->settle(Error{std::move(error)}); }
bool Resolver::answered() const { return state_->answered; }

}  // namespace tasklark::shell
