/*
 * Checks edge snapping of the main window as the fake shell reports its moves: move() returns the
 * position the handler snapped to or nullopt, and snap_target() returns the position kept in
 * SnapState. A move that puts a window edge fewer than 10 pixels from a monitor edge snaps to it.
 * The move the snap itself causes, and further moves inside the echo box around the target, are
 * dropped without snapping. Failing to ask the window size or the monitors stops snapping, while a
 * failed set_position still keeps the target.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "handler_fixture.hpp"
#include "tasklark/host/states.hpp"

namespace tasklark::host {
namespace {

using shell::Monitor;
using shell::PhysicalPosition;
using testing_support::HandlerTest;

// Edge snapping

struct SnapCase {
  std::string name;
  std::vector<Monitor> monitors;
  PhysicalPosition moved;
  std::optional<PhysicalPosition> snapped;
};

void PrintTo(const SnapCase& c, std::ostream* out) { *out << c.name; }

Monitor monitor(std::int32_t x, std::int32_t y) {
  // An unnamed 1920 x 1080 monitor at scale 1 whose top-left corner is (x, y).
  return Monitor{std::nullopt, {x, y}, {1920, 1080}, 1};
}
// The second monitor starts at x 1920, where the first ends.
const std::vector<Monitor> SIDE_BY_SIDE{monitor(0, 0), monitor(1920, 0)};

class Snapping : public HandlerTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(Snapping, MovesTheMainWindowToNearEdges) {
  const SnapCase& c = GetParam();
  start();
  fake().set_monitors(c.monitors, 0);
  // In RightEdgesMeet, x 1515 plus the width 400 puts the right edge at 1915, 5 short of 1920, so
  // x becomes 1520; NoEdgeNear's top is 10 away and stays. LaterMonitorWinsInEitherOrder snaps x 3
  // to 0 even though 5 is nearer, because the later monitor in the list wins.
  EXPECT_EQ(move(c.moved), c.snapped);
  EXPECT_EQ(snap_target(), c.snapped);
}

// The main window is 400 x 500.
INSTANTIATE_TEST_SUITE_P(
    Main, Snapping,
    ::testing::Values(
        SnapCase{
            "JustLeftOfTheSecondMonitor", SIDE_BY_SIDE, {1915, 300}, PhysicalPosition{1920, 300}},
        SnapCase{
            "JustRightOfTheSecondMonitor", SIDE_BY_SIDE, {1925, 300}, PhysicalPosition{1920, 300}},
        SnapCase{"RightEdgesMeet", {monitor(0, 0)}, {1515, 300}, PhysicalPosition{1520, 300}},
        SnapCase{"LaterMonitorWins",
                 {monitor(0, 0), monitor(5, 1080)},
                 {3, 300},
                 PhysicalPosition{5, 300}},
        SnapCase{"LaterMonitorWinsInEitherOrder",
                 {monitor(5, 1080), monitor(0, 0)},
                 {3, 300},
                 PhysicalPosition{0, 300}},
        SnapCase{"Top", {monitor(0, 0)}, {700, 9}, PhysicalPosition{700, 0}},
        SnapCase{"BottomOfTheLowerMonitor",
                 {monitor(0, 0), monitor(0, 1080)},
                 {700, 1655},
                 PhysicalPosition{700, 1660}},
        SnapCase{"NoEdgeNear", SIDE_BY_SIDE, {700, 10}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(HandlerTest, ASnapsEchoIsDroppedAndTheTargetKept) {
  start();
  ASSERT_EQ(move({700, 7}), (PhysicalPosition{700, 0}));
  // The window's own report of the snapped position must not snap again.
  EXPECT_EQ(move({700, 0}), std::nullopt);
  EXPECT_EQ(snap_target(), (PhysicalPosition{700, 0}));
}

TEST_F(HandlerTest, DraggingWithinTheEchoBoxKeepsTheTargetAndLeavingItResumesSnapping) {
  start();
  ASSERT_EQ(move({4, 3}), (PhysicalPosition{0, 0}));
  // Both moves stay within 19 of the target (0, 0) on each axis, so they are dropped and the
  // target is kept.
  EXPECT_EQ(move({19, 19}), std::nullopt);
  EXPECT_EQ(move({-19, 5}), std::nullopt);
  EXPECT_EQ(snap_target(), (PhysicalPosition{0, 0}));

  // 20 away on one axis: forgotten, and this move snaps nothing.
  EXPECT_EQ(move({20, 19}), std::nullopt);
  EXPECT_EQ(snap_target(), std::nullopt);
  // With the target gone, x 5 snaps to the left edge afresh.
  EXPECT_EQ(move({5, 300}), (PhysicalPosition{0, 300}));
  EXPECT_EQ(snap_target(), (PhysicalPosition{0, 300}));
}

TEST_F(HandlerTest, SnappingStopsWhenTheWindowOrMonitorsCannotBeAsked) {
  for (const char* op : {"window:outer_size", "app:available_monitors"}) {
    SCOPED_TRACE(op);
    start();
    ASSERT_EQ(move({4, 300}), (PhysicalPosition{0, 300}));
    fake().fail(op, "no answer");
    // Outside the echo box: the target is forgotten before the question.
    EXPECT_EQ(move({300, 4}), std::nullopt);
    EXPECT_EQ(snap_target(), std::nullopt);
  }
}

TEST_F(HandlerTest, AFailedSnapMoveStillRemembersTheTarget) {
  start();
  fake().fail("window:set_position", "refused");
  // set_position is refused, yet the target is still returned and kept.
  EXPECT_EQ(move({4, 300}), (PhysicalPosition{0, 300}));
  EXPECT_EQ(snap_target(), (PhysicalPosition{0, 300}));
}

TEST_F(HandlerTest, WithAPoisonedSnapStateEveryMoveIsSnapped) {
  start();
  app().try_state<SnapState>()->poison();
  EXPECT_EQ(move({4, 300}), (PhysicalPosition{0, 300}));
  // x 12 is 12 from the left edge, so it does not snap.
  EXPECT_EQ(move({12, 300}), std::nullopt);
  // (8, 300) would fall inside the echo box of (0, 300), but with the state poisoned it is snapped
  // again.
  EXPECT_EQ(move({8, 300}), (PhysicalPosition{0, 300}));
}

}  // namespace
}  // namespace tasklark::host
