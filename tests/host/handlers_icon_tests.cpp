/*
 * Drives the host's tray-icon and main-window handlers through the HandlerTest fixture over the
 * fake shell, and checks what each event leaves behind: window visibility and focus, the "open"
 * entry's text, the events sent to the page and the shell calls recorded. Tests call start() first
 * and often clear_calls() after their own setup, so that later expectations see only the calls of
 * the event under test. Among icon events, only a left button release shows, focuses and blinks.
 * Closing the main window is turned into hiding even when steps fail, while other windows close
 * and move untouched.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "handler_fixture.hpp"
#include "tasklark/host/handlers.hpp"

namespace tasklark::host {
namespace {

using shell::ButtonState;
using shell::IconEventKind;
using shell::MouseButton;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::HandlerTest;
using testing_support::with_main_as;
using testing_support::with_second_window;

// The icon

struct IconCase {
  std::string name;
  IconEventKind kind;
  MouseButton button;
  ButtonState state;
  // Whether the event shows and focuses the main window, switches "open" to "Hide" and sends
  // "tray-blink".
  bool acts;
  // Whether tray:show_menu is called once; RightRelease opens the menu without acting, while
  // LeftRelease does both.
  bool opens_menu;
};

// gtest prints a parameter through PrintTo in failure messages; only the case name is printed.
void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

class IconEvents : public HandlerTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconEvents, OnlyALeftReleaseShowsFocusesAndBlinks) {
  const IconCase& c = GetParam();
  start();
  set_text("open", "Open");
  // Clearing after set_text keeps that setup call out of the counts below.
  fake().clear_calls();
  click(c.kind, c.button, c.state);
  EXPECT_EQ(visible(), c.acts);
  EXPECT_EQ(focused(), c.acts);
  EXPECT_EQ(text("open"), c.acts ? "Hide" : "Open");
  EXPECT_EQ(tray_events(),
            c.acts ? std::vector<std::string>{"tray-blink"} : std::vector<std::string>{});
  EXPECT_EQ(fake().calls("tray:show_menu").size(), c.opens_menu ? 1u : 0u);
  // An ignored event must not even ask the window whether it is visible.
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
  // The window is already visible, so there is no show call and no text change, and the stale
  // "Open" survives; focus, blink and the menu still happen.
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
  // A failed visibility question counts as hidden, so the window is shown; the focus refusal is
  // swallowed and the blink still goes out.
  fake().fail("window:is_visible", "no answer");
  fake().fail("window:set_focus", "refused");
  left_click();
  EXPECT_TRUE(visible());
  EXPECT_THAT(tray_events(), ElementsAre("tray-blink"));
}

TEST_F(HandlerTest, LeftClickWithAPoisonedMenuStateStillShowsAndBlinks) {
  start();
  set_text("open", "Open");
  // The poisoned menu state stops only the text update.
  poison_menu_state();
  left_click();
  EXPECT_TRUE(visible());
  EXPECT_EQ(text("open"), "Open");
  EXPECT_THAT(tray_events(), ElementsAre("tray-blink"));
}

TEST_F(HandlerTest, LeftClickWithoutAMainWindowSendsNothing) {
  // With the main page relabelled "side", no window is labelled "main"; the click neither shows
  // "side" nor sends it the blink.
  start(with_main_as("side"));
  left_click();
  EXPECT_THAT(tray_events("side"), IsEmpty());
  EXPECT_FALSE(visible("side"));
}

// Starting the program again on the same profile hands over to this copy: its window shows as a
// left click shows it, without the icon's menu.
TEST_F(HandlerTest, ASecondStartShowsFocusesAndBlinksTheHiddenWindow) {
  start();
  show_main();
  // false means the close was turned into hiding, so the second start meets a hidden window.
  EXPECT_FALSE(fake().request_close("main"));
  fake().clear_calls();
  fake().start_again();
  EXPECT_TRUE(visible());
  EXPECT_TRUE(focused());
  EXPECT_EQ(text("open"), "Hide");
  EXPECT_THAT(tray_events(), ElementsAre("tray-blink"));
  EXPECT_THAT(fake().calls("tray:show_menu"), IsEmpty());
}

// Closing the main window

// Without a notification area the first close says where the window went; later closes, and closes
// where the icon is shown, say nothing.
TEST_F(HandlerTest, ClosingWithoutANotificationAreaSaysOnceWhereTheWindowWent) {
  // Each pass starts afresh and closes twice, gathering every app:message raised by either close.
  for (const bool area : {true, false}) {
    SCOPED_TRACE(area ? "with a notification area" : "without one");
    start();
    fake().set_notification_area(area);
    std::vector<shell::fake::Call> messages;
    for (int close = 0; close < 2; ++close) {
      show_main();
      EXPECT_FALSE(fake().request_close("main"));
      EXPECT_FALSE(visible());
      for (auto& call : fake().calls("app:message")) messages.push_back(call);
    }
    // With an area, two closes give 0 messages; without one, exactly 1, from the first close.
    ASSERT_EQ(messages.size(), area ? 0u : 1u);
    if (!area) {
      EXPECT_EQ(messages[0].args["title"], WINDOW_WENT_TITLE);
      EXPECT_EQ(messages[0].args["text"], WINDOW_WENT_TEXT);
    }
  }
}

TEST_F(HandlerTest, CloseHidesTheMainWindowAndOpenBringsItBack) {
  start();
  show_main();
  EXPECT_FALSE(fake().request_close("main"));
  // The window still exists after the close; only its visibility changed.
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
  // Even a refused hide keeps the window open and still sets "open" to "Open".
  fake().fail("window:hide", "refused");
  EXPECT_FALSE(fake().request_close("main"));
  EXPECT_EQ(text("open"), "Open");

  fake().clear_failures();
  // A refused text update still leaves the window hidden.
  fake().fail("menu_item:set_text", "refused");
  EXPECT_FALSE(fake().request_close("main"));
  EXPECT_FALSE(visible());

  fake().clear_failures();
  show_main();
  // With the menu state poisoned, the close hides the window but touches no text.
  poison_menu_state();
  EXPECT_FALSE(fake().request_close("main"));
  EXPECT_FALSE(visible());
  EXPECT_EQ(text("open"), "Open");  // from the first close
}

TEST_F(HandlerTest, OtherWindowsCloseAndMoveAsTheyWould) {
  start(with_second_window("quickadd"));
  // Moving a window other than main triggers no snapping set_position.
  fake().move_window("quickadd", {3, 4});
  EXPECT_THAT(fake().calls("window:set_position"), IsEmpty());
  // true lets the close go ahead and the window disappears; the "open" entry keeps the "Hide" it
  // has after start().
  EXPECT_TRUE(fake().request_close("quickadd"));
  EXPECT_FALSE(fake().window("quickadd").has_value());
  EXPECT_EQ(text("open"), "Hide");
}

TEST_F(HandlerTest, OtherEventsOfTheMainWindowAreIgnored) {
  start();
  fake().resize_window("main", {3, 4});
  fake().focus_window("main", true);
  fake().focus_window("main", false);
  // Resize and focus changes of the main window reach no shell call at all.
  EXPECT_THAT(fake().calls(), IsEmpty());
}

}  // namespace
}  // namespace tasklark::host
