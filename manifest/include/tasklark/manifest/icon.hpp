#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tasklark/shell/types.hpp"

namespace tasklark::manifest {

// The icon as designed: a 128 x 128 image; the system asks for it at its own icon size.
inline constexpr std::uint32_t ICON_DESIGN_SIZE = 128;
inline constexpr int FALLBACK_ICON_SIZE = 32;
// The sizes the icon is made in for the desktop's icon theme, from 16 px (menus) to 256 px
// (software centres).
inline constexpr std::array<std::uint32_t, 7> ICON_IMAGE_SIZES{16, 24, 32, 48, 64, 128, 256};

// The size to load the icon at, from what the system reports (below 1: it reported none).
std::uint32_t icon_load_size(int reported);

// The design drawn at size x size: a rounded square with a check mark, scaled from 128 x 128.
shell::Icon draw_icon(std::uint32_t size);

// The program's icon resource at the system's icon size. On Linux the design is drawn in code; a
// Windows build loads resource 32512 through the system's icon loader instead. None when loading
// fails: setup then stops.
std::optional<shell::Icon> load_default_window_icon(int reported_size = FALLBACK_ICON_SIZE);

}  // namespace tasklark::manifest
