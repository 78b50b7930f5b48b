/*
 * Tests two functions from snap.hpp. snap_position takes a moved window position, the window's
 * size and the monitors, and returns a position pulled onto any monitor edge less than 10 pixels
 * away. The table traces that threshold, the edge order, an empty monitor list and an out-of-range
 * target. within_echo_box checks that a move stays within 19 pixels of a point on both axes.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tasklark/host/snap.hpp"

namespace tasklark::host {
namespace {

using shell::Monitor;
using shell::PhysicalPosition;
using shell::PhysicalSize;

// Builds a monitor at (x, y) that is 1920×1080 unless told otherwise; its first field is left
// empty and its last is 1.
Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w = 1920, std::uint32_t h = 1080) {
  return Monitor{std::nullopt, {x, y}, {w, h}, 1};
}

struct SnapCase {
  std::string name;
  std::vector<Monitor> monitors;
  PhysicalSize size;
  PhysicalPosition moved;
  PhysicalPosition expected;
};

void PrintTo(const SnapCase& c, std::ostream* out) { *out << c.name; }

class SnapPosition : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapPosition, LandsWhereTheNearEdgesSay) {
  const SnapCase& c = GetParam();
  EXPECT_EQ(snap_position(c.moved, c.size, c.monitors), c.expected);
}

// Places a monitor at the top of the 32-bit range, so that the right-edge snap target overflows.
constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
// With this size on a 1920×1080 monitor at the origin, the right-edge target is 1920−400=1520 and
// the bottom-edge target is 1080−500=580.
const PhysicalSize WINDOW{400, 500};

// Worked rows. BottomRightCorner: 1520−1511=9 and 580−571=9, so both axes snap.
// BottomTenAwayDoesNot: 580−570=10, so y stays. FromOutsideTheMonitor: −9 and −3 snap to 0, so
// distance counts on either side of an edge. In TargetBeyondThe32BitRange the right edge is
// MAX−647+750 and the target is MAX+3, so x stays at MAX−2 while y snaps from 5 to 0.
INSTANTIATE_TEST_SUITE_P(
    Edges, SnapPosition,
    ::testing::Values(
        SnapCase{"NineAwaySnapsTenDoesNot", {monitor(0, 0)}, WINDOW, {9, 10}, {0, 10}},
        SnapCase{"FromOutsideTheMonitor", {monitor(0, 0)}, WINDOW, {-9, -3}, {0, 0}},
        SnapCase{"BottomRightCorner", {monitor(0, 0)}, WINDOW, {1511, 571}, {1520, 580}},
        SnapCase{"BottomTenAwayDoesNot", {monitor(0, 0)}, WINDOW, {700, 570}, {700, 570}},
        // A window nearly as wide as the monitor is near both edges: the left one is tested first.
        SnapCase{"LeftBeforeRight", {monitor(0, 0)}, {1915, 500}, {3, 300}, {0, 300}},
        // Each monitor is tested against the moved position, not what an earlier one set.
        SnapCase{"TestsUseTheMovedPosition",
                 {monitor(0, 0), monitor(8, 1080)},
                 WINDOW,
                 {-5, 300},
                 {0, 300}},
        SnapCase{"NoMonitors", {}, WINDOW, {3, 3}, {3, 3}},
        // The right edge's snap target would not fit in 32 bits: that axis stays.
        SnapCase{"TargetBeyondThe32BitRange",
                 {monitor(MAX - 647, 0, 750, 1080)},
                 {100, 500},
                 {MAX - 2, 5},
                 {MAX - 2, 0}}),
    [](const auto& info) { return info.param.name; });

struct EchoCase {
  PhysicalPosition moved;
  bool inside;
};

void PrintTo(const EchoCase& c, std::ostream* out) {
  *out << "moved to " << c.moved.x << "," << c.moved.y;
}

class EchoBox : public ::testing::TestWithParam<EchoCase> {};

// (119,181) and (81,219) are inside while (120,200) and (100,180) are outside, so both |dx| and
// |dy| must be at most 19.
TEST_P(EchoBox, HoldsMovesWithin19PixelsOnBothAxes) {
  EXPECT_EQ(within_echo_box(GetParam().moved, {100, 200}), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(Around100And200, EchoBox,
                         ::testing::Values(EchoCase{{100, 200}, true}, EchoCase{{119, 181}, true},
                                           EchoCase{{81, 219}, true}, EchoCase{{120, 200}, false},
                                           EchoCase{{100, 180}, false}, EchoCase{{80, 220}, false}),
                         [](const auto& info) {
                           // Builds test names such as Inside119_181 from the inside flag and the
                           // two coordinates.
                           const EchoCase& c = info.param;
                           return (c.inside ? "Inside" : "Outside") + std::to_string(c.moved.x) +
                                  "_" + std::to_string(c.moved.y);
                         });

}  // namespace
}  // namespace tasklark::host
