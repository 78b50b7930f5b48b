#pragma once
// Edge snapping of the main window: where a moved window lands, in physical pixels.

#include <cstdint>
#include <vector>

#include "tasklark/shell/types.hpp"

namespace tasklark::host {

// An edge closer than this snaps the window to it.
inline constexpr std::int32_t SNAP_DISTANCE = 10;
// A move this close to the last snap target, on both axes, is the snap's own echo or the user
// dragging on around it, and is not snapped again.
inline constexpr std::int32_t ECHO_BOX = 20;

// The position a window of outer size `size` moved to `position` snaps to: each axis on its own,
// the left or top edge before the right or bottom one of the same monitor, the last matching
// monitor of the list winning. Answers `position` when no edge is near.
shell::PhysicalPosition snap_position(shell::PhysicalPosition position, shell::PhysicalSize size,
                                      const std::vector<shell::Monitor>& monitors);

bool within_echo_box(shell::PhysicalPosition position, shell::PhysicalPosition target);

}  // namespace tasklark::host
