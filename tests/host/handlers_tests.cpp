/*
 * Exercises the tray-menu handler through HandlerTest. Plain entries only forward an event to the
 * page, "exit" ends the program, and "open" toggles the main window by its real visibility.
 * "reset-position" shows, expands, sizes, places and focuses the window before telling the page,
 * and entry ids must match exactly. Failing shell calls and a poisoned menu state make the
 * handlers skip single steps and carry on. The last test calls the handlers directly on an app
 * built without setup, where no state exists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "handler_fixture.hpp"
#include "tasklark/host/handlers.hpp"
#include "tasklark/manifest/context.hpp"

namespace tasklark::host {
namespace {

using shell::ButtonState;
using shell::IconEvent;
using shell::IconEventKind;
using shell::Monitor;
using shell::MouseButton;
using shell::PhysicalPosition;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::HandlerTest;
using testing_support::with_main_as;

// Menu entries

struct EntryCase {
  std::string id;
  // The event the page must receive for that entry.
  std::string event;
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.id; }

class EntryEvents : public HandlerTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryEvents, ReachThePageWithoutTouchingTheWindow) {
  start();
  menu(GetParam().id);
  EXPECT_THAT(tray_events(), ElementsAre(GetParam().event));
  // Forwarding is all these entries do: not a single shell call is recorded.
  EXPECT_THAT(fake().calls(), IsEmpty());
}

TEST_P(EntryEvents, AreSentEvenWithoutAMainWindow) {
  // Unlike "open" and "reset-position", these still reach the page labelled "side" when no window
  // is labelled "main".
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
                           // gtest parameter names allow only letters, digits and underscores, so
                           // dashes are removed: "check-updates" becomes "checkupdates".
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(HandlerTest, IdsAreComparedExactly) {
  start();
  // Near misses: wrong case, a trailing space, an underscore for a dash, an event name, and the
  // empty id.
  for (const char* id : {"Open", "open ", "Exit", "reset_position", "tray-toggle-pin", ""})
    menu(id);
  EXPECT_THAT(tray_events(), IsEmpty());
  EXPECT_THAT(fake().calls(), IsEmpty());
  // None of them exits either.
  EXPECT_FALSE(fake().exit_status().has_value());
}

TEST_F(HandlerTest, ExitEndsWithStatusZero) {
  start();
  // Each recorded call reads as the operation, a space and a label, so "app:exit " carries an
  // empty one; no hide, visibility question or text change comes before it.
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
  // Makes the is_visible question fail.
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
  // A failed question is taken as hidden, so even a visible window is shown again.
  if (c.question_fails) fake().fail("window:is_visible", "no answer");
  menu("open");
  // Visibility comes from asking the window, not from the entry text: VisibleThoughTheTextSaysOpen
  // still hides.
  EXPECT_EQ(visible(), c.visible_after);
  EXPECT_EQ(focused(), c.visible_after);
  EXPECT_EQ(text("open"), c.text_after);
  // Toggling sends nothing to the page.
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
  // Refused show and focus still leave the text "Hide"; further down, a refused hide still leaves
  // it "Open".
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
  // The window toggles both ways, but set_text is never called, so "Hide" stays even after hiding.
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
  // Neither entry makes a call, and nothing is sent to "side".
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
  // Marks the window collapsed, so the reset must switch the collapse entry back to "Collapse".
  ASSERT_EQ(command("set_tray_collapse_text", {{"isCollapsed", true}}), testing_support::ok());
  set_text("open", "Open");
  fake().clear_calls();

  // The order expected below is show, both texts, the monitor question, then size, position and
  // focus.
  menu("reset-position");

  EXPECT_THAT(
      calls_among({"window:show", "window:set_size", "window:set_position", "window:set_focus",
                   "menu_item:set_text", "app:primary_monitor"}),
      ElementsAre("window:show main", "menu_item:set_text open", "menu_item:set_text collapse",
                  "app:primary_monitor ", "window:set_size main", "window:set_position main",
                  "window:set_focus main"));
  // 400 x 500 logical at (2560 / 2 - 420, 1440 / 2 - 540), on a monitor of scale 2.
  EXPECT_EQ(fake().window("main")->size, (shell::PhysicalSize{800, 1000}));
  // (2560 / 2 - 420, 1440 / 2 - 540) is (860, 180) logical, doubled at scale 2 to (1720, 360).
  EXPECT_EQ(fake().window("main")->position, (PhysicalPosition{1720, 360}));
  EXPECT_TRUE(visible());
  EXPECT_TRUE(focused());
  EXPECT_EQ(text("open"), "Hide");
  EXPECT_EQ(text("collapse"), "Collapse");
  EXPECT_THAT(tray_events(), ElementsAre("tray-reset-position"));
  // The reset leaves the window in the taskbar.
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
    // In both cases the primary monitor is unknown, so size and place are kept while focus and the
    // event still happen.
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
  // Each refused step is still followed by the next.
  menu("reset-position");
  // Both entry texts are attempted, along with one position and one focus, and the event is still
  // sent.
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
  // Only the texts are skipped: the collapse entry keeps "Expand" while the window is shown and
  // placed.
  EXPECT_EQ(text("collapse"), "Expand");
  EXPECT_TRUE(visible());
  EXPECT_EQ(fake().window("main")->position, (PhysicalPosition{1500, 540}));
  EXPECT_THAT(tray_events(), ElementsAre("tray-reset-position"));
}

using enum IconEventKind;
using enum MouseButton;
using enum ButtonState;

// Without setup no state exists: the handlers skip only the steps that need one.
TEST(HandlersWithoutStates, StillActOnTheWindow) {
  // Only the window-event handler is registered and no setup runs, so the tray handlers are called
  // directly with no menu or snap state.
  auto built =
      shell::Builder().on_window_event(handle_window_event).build(manifest::generated_context());
  ASSERT_TRUE(built.ok()) << built.error();
  shell::App& app = **built;
  auto& fake = shell::fake::controller(app);
  ASSERT_TRUE(fake.start().ok());

  handle_tray_menu_event(app, {"open"});
  EXPECT_TRUE(fake.window("main")->visible);
  // A left release on the icon focuses the window.
  handle_tray_icon_event(app, IconEvent{Click, Left, Up, {}, "main"});
  EXPECT_TRUE(fake.window("main")->focused);
  handle_tray_menu_event(app, {"reset-position"});
  EXPECT_EQ(fake.window("main")->position, (PhysicalPosition{1500, 540}));

  fake.clear_calls();
  fake.move_window("main", {4, 300});
  fake.move_window("main", {8, 300});  // inside the echo box, were there a SnapState
  // Without SnapState there is no echo box, so both moves snap to x 0 and each calls set_position.
  EXPECT_EQ(fake.calls("window:set_position").size(), 2u);
  // The close is still prevented, and the window is hidden.
  EXPECT_FALSE(fake.request_close("main"));
  EXPECT_FALSE(fake.window("main")->visible);
}

}  // namespace
}  // namespace tasklark::host
