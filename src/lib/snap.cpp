/*
 * Snaps a window's position to monitor edges on each axis separately. For every monitor, an axis
 * jumps to the monitor's start when the window's near edge is within SNAP_DISTANCE of it.
 * Otherwise it jumps to the spot that lines its far edge up with the monitor's end. A later
 * monitor that snaps overrides an earlier one on that axis.
 */
#include "tasklark/host/snap.hpp"

#include <cstdlib>
#include <limits>

namespace tasklark::host {
namespace {

// 64-bit arithmetic, so far-off positions and huge sizes cannot overflow.
bool near(std::int64_t a, std::int64_t b, std::int64_t distance) {
  return std::llabs(a - b) < distance;
}

bool fits(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

// One axis: the window spans [at, at + length), the monitor [start, start + extent).
void snap_axis(std::int32_t at, std::uint32_t length, std::int32_t start, std::uint32_t extent,
               std::int32_t& out) {
  if (near(at, start, SNAP_DISTANCE)) {
    out = start;
    return;
  }
  const std::int64_t end = std::int64_t{start} + extent;
  // The far-edge spot is end - length, e.g. start 0, extent 1920, length 400 gives 1520. It is
  // used only when it fits in int32.
  if (near(std::int64_t{at} + length, end, SNAP_DISTANCE) && fits(end - length))
    out = static_cast<std::int32_t>(end - length);
}

}  // namespace

shell::PhysicalPosition snap_position(shell::PhysicalPosition position, shell::PhysicalSize size,
                                      const std::vector<shell::Monitor>& monitors) {
  // Tests always read the original position, so one monitor's snap never feeds into the next
  // monitor's test.
  shell::PhysicalPosition out = position;
  for (const shell::Monitor& m : monitors) {
    snap_axis(position.x, size.width, m.position.x, m.size.width, out.x);
    snap_axis(position.y, size.height, m.position.y, m.size.height, out.y);
  }
  return out;
}

bool within_echo_box(shell::PhysicalPosition position, shell::PhysicalPosition target) {
  return near(position.x, target.x, ECHO_BOX) && near(position.y, target.y, ECHO_BOX);
}

}  // namespace tasklark::host
