#pragma once
// A window with its web view, known by label. Call its operations on the main thread; from
// elsewhere they answer an error. A handle to a window that has been destroyed answers "window not
// found".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "tasklark/shell/result.hpp"
#include "tasklark/shell/types.hpp"

namespace tasklark::shell {

namespace detail {
class WindowCore;
}

class Window {
 public:
  explicit Window(std::shared_ptr<detail::WindowCore> core);

  const std::string& label() const;
  bool exists() const;

  Result<bool> is_visible() const;
  Result<bool> is_focused() const;
  Result<void> show() const;
  Result<void> hide() const;
  Result<void> set_focus() const;
  Result<void> center() const;

  Result<void> set_position(LogicalPosition position) const;
  Result<void> set_position(PhysicalPosition position) const;
  Result<void> set_size(LogicalSize size) const;
  Result<void> set_size(PhysicalSize size) const;
  // The content area's top-left corner and size, and the frame's, in physical pixels.
  Result<PhysicalPosition> inner_position() const;
  Result<PhysicalPosition> outer_position() const;
  Result<PhysicalSize> inner_size() const;
  Result<PhysicalSize> outer_size() const;
  Result<double> scale_factor() const;

  Result<void> set_always_on_top(bool value) const;
  Result<void> set_skip_taskbar(bool skip) const;
  // Starts a move by the window manager from the last button press in the page.
  Result<void> start_dragging() const;
  Result<std::optional<Monitor>> current_monitor() const;
  // Asks the window to close, as the system's close button does; the event handler may prevent it.
  Result<void> close() const;
  // Runs `body` in the page as the body of an async function; `done` gets, on the main thread,
  // what it returned (as JSON, undefined as null) or the text of what it threw.
  Result<void> evaluate(std::string body, std::function<void(Result<nlohmann::json>)> done) const;

  const std::shared_ptr<detail::WindowCore>& core() const { return core_; }

 private:
  std::shared_ptr<detail::WindowCore> core_;
};

// Window events, handed to the host's window-event handler on the main thread.
struct CloseRequested {
  // Keeps the window open: it is not destroyed.
  void prevent_close() const { *prevented = true; }
  bool* prevented;
};
struct Moved {
  PhysicalPosition position;  // the outer top-left corner
};
struct Resized {
  PhysicalSize size;  // the inner size
};
struct Focused {
  bool focused;
};
struct ScaleFactorChanged {
  double scale_factor;
};
struct Destroyed {};
using WindowEvent =
    std::variant<CloseRequested, Moved, Resized, Focused, ScaleFactorChanged, Destroyed>;

}  // namespace tasklark::shell
