#pragma once
// Menu entries and menus. Handles are cheap to copy and stay valid as long as the application
// lives; texts, enabled and ticked states may change at run time from any thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tasklark/shell/result.hpp"

namespace tasklark::shell {

namespace detail {
struct MenuItemData;
struct MenuData;
}  // namespace detail

enum class MenuItemKind { Item, Check, Separator };

class MenuItem {
 public:
  explicit MenuItem(std::shared_ptr<detail::MenuItemData> data) : data_(std::move(data)) {}

  const std::string& id() const;
  MenuItemKind kind() const;
  std::string text() const;
  bool is_enabled() const;
  bool is_checked() const;  // false for anything but a check item

  Result<void> set_text(std::string text);
  Result<void> set_enabled(bool enabled);
  Result<void> set_checked(bool checked);  // check items only

  const std::shared_ptr<detail::MenuItemData>& data() const { return data_; }

 private:
  std::shared_ptr<detail::MenuItemData> data_;
};

class Menu {
 public:
  explicit Menu(std::shared_ptr<detail::MenuData> data) : data_(std::move(data)) {}

  std::vector<MenuItem> items() const;
  // The first entry with this id, or none.
  std::optional<MenuItem> find(const std::string& id) const;

  const std::shared_ptr<detail::MenuData>& data() const { return data_; }

 private:
  std::shared_ptr<detail::MenuData> data_;
};

}  // namespace tasklark::shell
