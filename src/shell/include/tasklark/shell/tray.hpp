#pragma once
// The notification-area icon. The shell keeps each icon under its id until it is removed or the
// program exits; a handle only refers to it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tasklark/shell/menu.hpp"
#include "tasklark/shell/result.hpp"
#include "tasklark/shell/types.hpp"

namespace tasklark::shell {

class App;

namespace detail {
class TrayCore;
}

using MenuEventHandler = std::function<void(App&, const MenuEvent&)>;
using IconEventHandler = std::function<void(App&, const IconEvent&)>;

struct TrayIconSettings {
  std::string id;
  Icon icon;
  std::string tooltip;
  std::optional<Menu> menu;
  // The menu opens on the release of the left button as well as the right one.
  bool menu_on_left_click = true;
  MenuEventHandler on_menu_event;
  IconEventHandler on_icon_event;
};

class TrayIcon {
 public:
  explicit TrayIcon(std::shared_ptr<detail::TrayCore> core) : core_(std::move(core)) {}

  const std::string& id() const;
  std::string tooltip() const;
  std::optional<Menu> menu() const;

  Result<void> set_tooltip(std::string tooltip) const;
  Result<void> set_icon(Icon icon) const;
  Result<void> set_menu(std::optional<Menu> menu) const;
  Result<void> set_visible(bool visible) const;
  // Whether a notification area shows the icon: without one (GNOME without its extension) the
  // icon exists for nobody.
  bool in_notification_area() const;

  const std::shared_ptr<detail::TrayCore>& core() const { return core_; }

 private:
  std::shared_ptr<detail::TrayCore> core_;
};

}  // namespace tasklark::shell
