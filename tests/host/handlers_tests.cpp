#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "tasklark/host/handlers.hpp"
#include "tasklark/host/setup.hpp"
#include "tasklark/host/states.hpp"
#include "tasklark/manifest/context.hpp"

namespace tasklark::host {
namespace {

using nlohmann::json;
using shell::ButtonState;
using shell::IconEvent;
using shell::IconEventKind;
using shell::Monitor;
using shell::MouseButton;
using shell::PhysicalPosition;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::HostTest;

shell::Context with_main_as(const std::string& label) {
  shell::Context context = manifest::generated_context();
  context.windows.at(0).label = label;
  return context;
}

shell::Context with_second_window(const std::string& label) {
  shell::Context context = manifest::generated_context();
  shell::WindowSettings other = context.windows.at(0);
  other.label = label;
  context.windows.push_back(other);
  return context;
}

class HandlerTest : public HostTest {
 protected:
  void start(shell::Context context = manifest::generated_context()) {
    build(std::move(context));
    auto started = fake().start();
    ASSERT_TRUE(started.ok()) << started.error();
    menu_ = main_tray(app())->menu();
    fake().clear_calls();
  }

  std::string text(const std::string& id) const { return menu_->find(id)->text(); }
  void set_text(const std::string& id, std::string value) {
    ASSERT_TRUE(menu_->find(id)->set_text(std::move(value)).ok());
  }

  // The host events a page received, in order; each must come without payload from the host.
  std::vector<std::string> tray_events(const std::string& label = "main") {
    std::vector<std::string> names;
    const auto window = fake().window(label);
    if (!window) {
      ADD_FAILURE() << "no window " << label;
      return names;
    }
    for (const json& event : window->events) {
      const std::string name = event["name"];
      if (!name.starts_with("tray-")) continue;
      EXPECT_TRUE(event["payload"].is_null()) << name;
      EXPECT_EQ(event["source"], "") << name;
      names.push_back(name);
    }
    return names;
  }

  // The calls among `ops`, in order, as "op target".
  std::vector<std::string> calls_among(const std::set<std::string>& ops) {
    std::vector<std::string> out;
    for (const auto& call : fake().calls())
      if (ops.contains(call.op)) out.push_back(call.op + " " + call.target);
    return out;
  }

  bool visible(const std::string& label = "main") { return fake().window(label)->visible; }
  bool focused(const std::string& label = "main") { return fake().window(label)->focused; }
  void show_main() {
    ASSERT_TRUE(main_window(app())->show().ok());
    fake().clear_calls();
  }

  void menu(const std::string& id) { fake().choose_menu_item("main", id); }
  void click(IconEventKind kind, MouseButton button, ButtonState state) {
    fake().icon_event("main", IconEvent{kind, button, state, {}, {}});
  }
  void left_click() { click(IconEventKind::Click, MouseButton::Left, ButtonState::Up); }

  std::optional<PhysicalPosition> snap_target() {
    auto lock = app().try_state<SnapState>()->lock();
    EXPECT_TRUE(lock.ok());
    return lock.ok() ? **lock : std::nullopt;
  }
  // Where the handler moved the window in answer to each move, if it did.
  std::vector<PhysicalPosition> snaps() {
    std::vector<PhysicalPosition> out;
    for (const auto& call : fake().calls("window:set_position"))
      out.push_back({call.args["x"], call.args["y"]});
    return out;
  }
  std::optional<PhysicalPosition> move(PhysicalPosition to) {
    fake().clear_calls();
    fake().move_window("main", to);
    const auto moved = snaps();
    EXPECT_LE(moved.size(), 1u);
    return moved.empty() ? std::nullopt : std::optional(moved.front());
  }

  void poison_menu_state() { app().try_state<TrayMenuState>()->poison(); }

 private:
  std::optional<shell::Menu> menu_;
};

// Menu entries

struct EntryCase {
  std::string id;
  std::string event;
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.id; }

class EntryEvents : public HandlerTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryEvents, ReachThePageWithoutTouchingTheWindow) {
  start();
  menu(GetParam().id);
  EXPECT_THAT(tray_events(), ElementsAre(GetParam().event));
  EXPECT_THAT(fake().calls(), IsEmpty());
}

TEST_P(EntryEvents, AreSentEvenWithoutAMainWindow) {
  start(with_main_as("side"));
  menu(GetParam().id);
  EXPECT_THAT(tray_events("side"), ElementsAre(GetParam().event));
}

INSTANTIATE_TEST_SUITE_P(Menu, EntryEvents,
                         ::testing::Values(EntryCase{"pin", "tray-toggle-pin"},
                                           EntryCase{"collapse", "tray-toggle-collapse"},
                                           EntryCase{"check-updates", "tray-check-updates"},
                                           EntryCase{"update", "tray-perform-update"},
                                           EntryCase{"changelog", "tray-show-changelog"},
                                           EntryCase{"autostart", "tray-toggle-autostart"}),
                         [](const auto& info) {
                           std::string name = info.param.id;
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(HandlerTest, IdsAreComparedExactly) {
  start();
  for (const char* id : {"Open", "open ", "Exit", "reset_position", "tray-toggle-pin", ""})
    menu(id);
  EXPECT_THAT(tray_events(), IsEmpty());
  EXPECT_THAT(fake().calls(), IsEmpty());
  EXPECT_FALSE(fake().exit_status().has_value());
}

TEST_F(HandlerTest, ExitEndsWithStatusZero) {
  start();
  menu("exit");
  EXPECT_EQ(fake().exit_status(), 0);
  // Straight to the shell's exit, which closes the windows and removes the icon.
  EXPECT_THAT(calls_among({"app:exit", "window:hide", "window:is_visible", "menu_item:set_text"}),
              ElementsAre("app:exit "));
}

// "open"

struct ToggleCase {
  std::string name;
  bool visible;
  bool question_fails;
  std::string shown_text;  // what the entry read before
  bool visible_after;
  std::string text_after;
};

void PrintTo(const ToggleCase& c, std::ostream* out) { *out << c.name; }

class OpenEntry : public HandlerTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(OpenEntry, FollowsTheWindowsRealVisibility) {
  const ToggleCase& c = GetParam();
  start();
  if (c.visible) show_main();
  set_text("open", c.shown_text);
  if (c.question_fails) fake().fail("window:is_visible", "no answer");
  menu("open");
  EXPECT_EQ(visible(), c.visible_after);
  EXPECT_EQ(focused(), c.visible_after);
  EXPECT_EQ(text("open"), c.text_after);
  EXPECT_THAT(tray_events(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Menu, OpenEntry,
    ::testing::Values(ToggleCase{"VisibleIsHidden", true, false, "Hide", false, "Open"},
                      ToggleCase{"HiddenIsShownAndFocused", false, false, "Open", true, "Hide"},
                      ToggleCase{"VisibleThoughTheTextSaysOpen", true, false, "Open", false,
                                 "Open"},
                      ToggleCase{"HiddenThoughTheTextSaysHide", false, false, "Hide", true, "Hide"},
                      ToggleCase{"UnansweredQuestionShows", true, true, "Open", true, "Hide"}),
    [](const auto& info) { return info.param.name; });

TEST_F(HandlerTest, OpenSetsTheTextEvenWhenTheWindowCallsFail) {
  start();
  fake().fail("window:show", "refused");
  fake().fail("window:set_focus", "refused");
  set_text("open", "Open");
  menu("open");
  EXPECT_EQ(text("open"), "Hide");

  fake().clear_failures();
  show_main();
  fake().fail("window:hide", "refused");
  menu("open");
  EXPECT_EQ(text("open"), "Open");
}

TEST_F(HandlerTest, OpenWithAPoisonedMenuStateTogglesButLeavesTheText) {
  start();
  poison_menu_state();
  menu("open");
  EXPECT_TRUE(visible());
  EXPECT_EQ(text("open"), "Hide");
  EXPECT_THAT(fake().calls("menu_item:set_text"), IsEmpty());
  show_main();
  menu("open");
  EXPECT_FALSE(visible());
  EXPECT_EQ(text("open"), "Hide");
}

TEST_F(HandlerTest, WithoutAMainWindowOpenAndResetDoNothing) {
  start(with_main_as("side"));
  set_text("open", "Open");
  fake().clear_calls();
  menu("open");
  menu("reset-position");
  EXPECT_THAT(fake().calls(), IsEmpty());
  EXPECT_EQ(text("open"), "Open");
  EXPECT_THAT(tray_events("side"), IsEmpty());
}

// "reset-position"

TEST_F(HandlerTest, ResetShowsSizesPlacesAndFocusesACollapsedHiddenWindowThenTellsThePage) {
  start();
  // The primary monitor's own position is not added to the place.
  fake().set_monitors(
      {Monitor{"left", {-1920, 0}, {1920, 1080}, 1}, Monitor{"wide", {100, 50}, {2560, 1440}, 2}},
      1);
  ASSERT_EQ(command("set_tray_collapse_text", {{"isCollapsed", true}}), testing_support::ok());
  set_text("open", "Open");
  fake().clear_calls();

  menu("reset-position");

  EXPECT_THAT(
      calls_among({"window:show", "window:set_size", "window:set_position", "window:set_focus",
                   "menu_item:set_text", "app:primary_monitor"}),
      ElementsAre("window:show main", "menu_item:set_text open", "menu_item:set_text collapse",
                  "app:primary_monitor ", "window:set_size main", "window:set_position main",
                  "window:set_focus main"));
  // 400 x 500 logical at (2560 / 2 - 420, 1440 / 2 - 540), on a monitor of scale 2.
  EXPECT_EQ(fake().window("main")->size, (shell::PhysicalSize{800, 1000}));
  EXPECT_EQ(fake().window("main")->position, (PhysicalPosition{1720, 360}));
  EXPECT_TRUE(visible());
  EXPECT_TRUE(focused());
  EXPECT_EQ(text("open"), "Hide");
  EXPECT_EQ(text("collapse"), "Collapse");
  EXPECT_THAT(tray_events(), ElementsAre("tray-reset-position"));
  EXPECT_FALSE(fake().window("main")->skip_taskbar);
}

TEST_F(HandlerTest, ResetWithoutAPrimaryMonitorKeepsSizeAndPlace) {
  for (bool question_fails : {false, true}) {
    SCOPED_TRACE(question_fails ? "question fails" : "no primary monitor");
    start();
    if (question_fails)
      fake().fail("app:primary_monitor", "no answer");
    else
      fake().set_monitors({Monitor{"only", {0, 0}, {1920, 1080}, 1}}, std::nullopt);
    menu("reset-position");
    EXPECT_THAT(fake().calls("window:set_size"), IsEmpty());
    EXPECT_THAT(fake().calls("window:set_position"), IsEmpty());
    EXPECT_TRUE(focused());
    EXPECT_THAT(tray_events(), ElementsAre("tray-reset-position"));
  }
}

TEST_F(HandlerTest, ResetGoesOnPastEveryFailure) {
  start();
  for (const char* op : {"window:show", "window:set_size", "window:set_position",
                         "window:set_focus", "menu_item:set_text"})
    fake().fail(op, "refused");
  menu("reset-position");
  EXPECT_EQ(fake().calls("menu_item:set_text").size(), 2u);
  EXPECT_EQ(fake().calls("window:set_position").size(), 1u);
  EXPECT_EQ(fake().calls("window:set_focus").size(), 1u);
  EXPECT_THAT(tray_events(), ElementsAre("tray-reset-position"));
}

TEST_F(HandlerTest, ResetWithAPoisonedMenuStateSkipsOnlyTheTexts) {
  start();
  set_text("collapse", "Expand");
  poison_menu_state();
  menu("reset-position");
  EXPECT_EQ(text("collapse"), "Expand");
  EXPECT_TRUE(visible());
  EXPECT_EQ(fake().window("main")->position, (PhysicalPosition{1500, 540}));
  EXPECT_THAT(tray_events(), ElementsAre("tray-reset-position"));
}

// The icon

struct IconCase {
  std::string name;
  IconEventKind kind;
  MouseButton button;
  ButtonState state;
  bool acts;
  bool opens_menu;
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

class IconEvents : public HandlerTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconEvents, OnlyALeftReleaseShowsFocusesAndBlinks) {
  const IconCase& c = GetParam();
  start();
  set_text("open", "Open");
  fake().clear_calls();
  click(c.kind, c.button, c.state);
  EXPECT_EQ(visible(), c.acts);
  EXPECT_EQ(focused(), c.acts);
  EXPECT_EQ(text("open"), c.acts ? "Hide" : "Open");
  EXPECT_EQ(tray_events(),
            c.acts ? std::vector<std::string>{"tray-blink"} : std::vector<std::string>{});
  EXPECT_EQ(fake().calls("tray:show_menu").size(), c.opens_menu ? 1u : 0u);
  if (!c.acts) EXPECT_THAT(fake().calls("window:is_visible"), IsEmpty());
}

using enum IconEventKind;
using enum MouseButton;
using enum ButtonState;

INSTANTIATE_TEST_SUITE_P(
    Tray, IconEvents,
    ::testing::Values(IconCase{"LeftRelease", Click, Left, Up, true, true},
                      IconCase{"LeftPress", Click, Left, Down, false, false},
                      IconCase{"RightRelease", Click, Right, Up, false, true},
                      IconCase{"RightPress", Click, Right, Down, false, false},
                      IconCase{"MiddleRelease", Click, Middle, Up, false, false},
                      IconCase{"MiddlePress", Click, Middle, Down, false, false},
                      IconCase{"DoubleClick", DoubleClick, Left, Up, false, false},
                      IconCase{"Enter", Enter, Left, Up, false, false},
                      IconCase{"Move", Move, Left, Up, false, false},
                      IconCase{"Leave", Leave, Left, Up, false, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(HandlerTest, LeftClickOnAVisibleWindowFocusesAndBlinksOnly) {
  start();
  show_main();
  set_text("open", "Open");  // the page's word; a visible window leaves it alone
  fake().clear_calls();
  left_click();
  EXPECT_THAT(fake().calls("window:show"), IsEmpty());
  EXPECT_THAT(fake().calls("menu_item:set_text"), IsEmpty());
  EXPECT_EQ(text("open"), "Open");
  EXPECT_TRUE(focused());
  EXPECT_THAT(tray_events(), ElementsAre("tray-blink"));
  EXPECT_EQ(fake().calls("tray:show_menu").size(), 1u);
}

TEST_F(HandlerTest, LeftClickShowsWhenTheQuestionFailsAndIgnoresFailures) {
  start();
  fake().fail("window:is_visible", "no answer");
  fake().fail("window:set_focus", "refused");
  left_click();
  EXPECT_TRUE(visible());
  EXPECT_THAT(tray_events(), ElementsAre("tray-blink"));
}

TEST_F(HandlerTest, LeftClickWithAPoisonedMenuStateStillShowsAndBlinks) {
  start();
  set_text("open", "Open");
  poison_menu_state();
  left_click();
  EXPECT_TRUE(visible());
  EXPECT_EQ(text("open"), "Open");
  EXPECT_THAT(tray_events(), ElementsAre("tray-blink"));
}

TEST_F(HandlerTest, LeftClickWithoutAMainWindowSendsNothing) {
  start(with_main_as("side"));
  left_click();
  EXPECT_THAT(tray_events("side"), IsEmpty());
  EXPECT_FALSE(visible("side"));
}

// Closing the main window

TEST_F(HandlerTest, CloseHidesTheMainWindowAndOpenBringsItBack) {
  start();
  show_main();
  EXPECT_FALSE(fake().request_close("main"));
  EXPECT_TRUE(fake().window("main").has_value());
  EXPECT_FALSE(visible());
  EXPECT_EQ(text("open"), "Open");

  menu("open");
  EXPECT_TRUE(visible());
  EXPECT_TRUE(focused());
  EXPECT_EQ(text("open"), "Hide");
}

TEST_F(HandlerTest, CloseIsPreventedWhateverFails) {
  start();
  show_main();
  fake().fail("window:hide", "refused");
  EXPECT_FALSE(fake().request_close("main"));
  EXPECT_EQ(text("open"), "Open");

  fake().clear_failures();
  fake().fail("menu_item:set_text", "refused");
  EXPECT_FALSE(fake().request_close("main"));
  EXPECT_FALSE(visible());

  fake().clear_failures();
  show_main();
  poison_menu_state();
  EXPECT_FALSE(fake().request_close("main"));
  EXPECT_FALSE(visible());
  EXPECT_EQ(text("open"), "Open");  // from the first close
}

TEST_F(HandlerTest, OtherWindowsCloseAndMoveAsTheyWould) {
  start(with_second_window("quickadd"));
  fake().move_window("quickadd", {3, 4});
  EXPECT_THAT(fake().calls("window:set_position"), IsEmpty());
  EXPECT_TRUE(fake().request_close("quickadd"));
  EXPECT_FALSE(fake().window("quickadd").has_value());
  EXPECT_EQ(text("open"), "Hide");
}

TEST_F(HandlerTest, OtherEventsOfTheMainWindowAreIgnored) {
  start();
  fake().resize_window("main", {3, 4});
  fake().focus_window("main", true);
  fake().focus_window("main", false);
  EXPECT_THAT(fake().calls(), IsEmpty());
}

// Edge snapping

struct SnapCase {
  std::string name;
  std::vector<Monitor> monitors;
  PhysicalPosition moved;
  std::optional<PhysicalPosition> snapped;
};

void PrintTo(const SnapCase& c, std::ostream* out) { *out << c.name; }

Monitor monitor(std::int32_t x, std::int32_t y) {
  return Monitor{std::nullopt, {x, y}, {1920, 1080}, 1};
}
const std::vector<Monitor> SIDE_BY_SIDE{monitor(0, 0), monitor(1920, 0)};

class Snapping : public HandlerTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(Snapping, MovesTheMainWindowToNearEdges) {
  const SnapCase& c = GetParam();
  start();
  fake().set_monitors(c.monitors, 0);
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
  EXPECT_EQ(move({700, 0}), std::nullopt);
  EXPECT_EQ(snap_target(), (PhysicalPosition{700, 0}));
}

TEST_F(HandlerTest, DraggingWithinTheEchoBoxKeepsTheTargetAndLeavingItResumesSnapping) {
  start();
  ASSERT_EQ(move({4, 3}), (PhysicalPosition{0, 0}));
  EXPECT_EQ(move({19, 19}), std::nullopt);
  EXPECT_EQ(move({-19, 5}), std::nullopt);
  EXPECT_EQ(snap_target(), (PhysicalPosition{0, 0}));

  // 20 away on one axis: forgotten, and this move snaps nothing.
  EXPECT_EQ(move({20, 19}), std::nullopt);
  EXPECT_EQ(snap_target(), std::nullopt);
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
  EXPECT_EQ(move({4, 300}), (PhysicalPosition{0, 300}));
  EXPECT_EQ(snap_target(), (PhysicalPosition{0, 300}));
}

TEST_F(HandlerTest, WithAPoisonedSnapStateEveryMoveIsSnapped) {
  start();
  app().try_state<SnapState>()->poison();
  EXPECT_EQ(move({4, 300}), (PhysicalPosition{0, 300}));
  EXPECT_EQ(move({12, 300}), std::nullopt);
  EXPECT_EQ(move({8, 300}), (PhysicalPosition{0, 300}));
}

// Without setup no state exists: the handlers skip only the steps that need one.
TEST(HandlersWithoutStates, StillActOnTheWindow) {
  auto built =
      shell::Builder().on_window_event(handle_window_event).build(manifest::generated_context());
  ASSERT_TRUE(built.ok()) << built.error();
  shell::App& app = **built;
  auto& fake = shell::fake::controller(app);
  ASSERT_TRUE(fake.start().ok());

  handle_tray_menu_event(app, {"open"});
  EXPECT_TRUE(fake.window("main")->visible);
  handle_tray_icon_event(app, IconEvent{Click, Left, Up, {}, "main"});
  EXPECT_TRUE(fake.window("main")->focused);
  handle_tray_menu_event(app, {"reset-position"});
  EXPECT_EQ(fake.window("main")->position, (PhysicalPosition{1500, 540}));

  fake.clear_calls();
  fake.move_window("main", {4, 300});
  fake.move_window("main", {8, 300});  // inside the echo box, were there a SnapState
  EXPECT_EQ(fake.calls("window:set_position").size(), 2u);
  EXPECT_FALSE(fake.request_close("main"));
  EXPECT_FALSE(fake.window("main")->visible);
}

}  // namespace
}  // namespace tasklark::host
