#pragma once

#include "tasklark/shell/context.hpp"

namespace tasklark::manifest {

inline constexpr const char* PRODUCT_NAME = "tasklark";
inline constexpr const char* VERSION = "0.83.0";
inline constexpr const char* IDENTIFIER = "com.velmora.tasklark";

// The settings of the one window that exists at start; the page places and shows it.
shell::WindowSettings main_window_settings();

// The whole built-in configuration, from constants only. Built once at start, on a thread of its
// own.
shell::Context generated_context();

}  // namespace tasklark::manifest
