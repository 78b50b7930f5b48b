#pragma once
// Plain records the shell and the host exchange: geometry, monitors, images, window settings,
// events.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tasklark::shell {

// Physical pixels are device pixels; logical pixels are physical pixels divided by the scale
// factor.
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};
struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct Monitor {
  std::optional<std::string> name;
  PhysicalPosition position;  // the whole monitor, not its work area
  PhysicalSize size;
  double scale_factor = 1;
  bool operator==(const Monitor&) const = default;
};

// Straight RGBA, rows top to bottom, width * height * 4 bytes.
struct Icon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A window as created at start or by the page. Sizes are logical pixels.
struct WindowSettings {
  std::string label;
  std::string url = "index.html";  // a path of the program's own content
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool always_on_top = false;
  bool resizable = true;
  bool skip_taskbar = false;
  std::optional<std::string> parent;  // label of the window this one belongs to
  bool center = false;
};

// Notification-area icon events.
enum class IconEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };
struct IconEvent {
  IconEventKind kind = IconEventKind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;  // single clicks only
  PhysicalPosition position;
  std::string id;  // the icon's id
};

struct MenuEvent {
  std::string id;  // the chosen entry's id
};

}  // namespace tasklark::shell
