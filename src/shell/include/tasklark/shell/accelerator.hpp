#pragma once
// Accelerator texts of the global-shortcut facility: modifier names and one key joined by "+", such
// as "Super+Shift+Q", "Ctrl+Alt+K" or "F1". Parsed apart from any window system so the rules are
// tested alone; the X11 grab turns the result into a key code and a modifier mask.

#include <string>
#include <string_view>

#include "tasklark/shell/result.hpp"

namespace tasklark::shell {

// What registering a global shortcut answers where the desktop offers no way to have one: no
// GlobalShortcuts portal and no X display.
inline constexpr std::string_view kNoGlobalShortcuts = "this desktop offers no global shortcuts";

struct Accelerator {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  // The key's X keysym name: "q", "7", "F12", "space".
  std::string keysym;

  bool operator==(const Accelerator&) const = default;
};

// Modifier and key names are matched without regard to case; "Ctrl" stands for "Control". A
// repeated modifier, a missing or second key and an unknown key name are refused with a text naming
// the input.
Result<Accelerator> parse_accelerator(std::string_view text);

// The accelerator as the desktop's GlobalShortcuts portal takes a preferred trigger: modifiers
// CTRL, ALT, SHIFT and LOGO, then the keysym name, joined by "+" ("SHIFT+LOGO+q").
std::string portal_trigger(const Accelerator& accelerator);

}  // namespace tasklark::shell
