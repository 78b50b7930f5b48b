/*
 * Drives the tray and window commands through the bridge on a started host. It checks the menu
 * entries, tooltip and window flags each command changes, and the exact error texts for unknown
 * names and bad arguments. It also checks that a refused or failing command leaves the rest as it
 * was. CommandTest starts the host for each test and keeps the main tray's menu, so every check
 * reads entries through item() after a command answers. Failure paths are forced with the fake
 * shell's fail() and a poisoned menu lock, and clear_calls() makes sure only the command's own
 * shell calls are counted.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "host_fixture.hpp"
#include "tasklark/host/setup.hpp"
#include "tasklark/host/states.hpp"
#include "tasklark/manifest/release_notes.hpp"

namespace tasklark::host {
namespace {

using nlohmann::json;
using testing_support::err;
using testing_support::HostTest;
using testing_support::ok;

// Every test starts from a freshly built and started host, with the tray menu taken once in SetUp.
class CommandTest : public HostTest {
 protected:
  // The menu can only be taken after build_and_start(), because main_tray() needs the started app;
  // menu_ is optional for that reason.
  void SetUp() override {
    build_and_start();
    menu_ = main_tray(app())->menu();
  }

  // The menu outlives its icon, so the entries can be read after the icon is removed.
  shell::MenuItem item(const std::string& id) { return *menu_->find(id); }

 private:
  std::optional<shell::Menu> menu_;
};

// One refused call: the command name and arguments as the page sends them, and the exact text the
// bridge must answer with.
struct Rejection {
  std::string name;
  json args;
  std::string error;
};

void PrintTo(const Rejection& r, std::ostream* out) { *out << r.name << " " << r.args.dump(); }

class BridgeErrors : public CommandTest, public ::testing::WithParamInterface<Rejection> {};

// The pin entry starts ticked, so a refused call must leave it ticked. Because clear_calls() runs
// first, no set_checked or set_text call may be recorded at all.
TEST_P(BridgeErrors, AnswerTheirTextAndChangeNothing) {
  const auto& [name, args, error] = GetParam();
  fake().clear_calls();
  EXPECT_EQ(command(name, args), err(error));
  EXPECT_TRUE(item("pin").is_checked());
  EXPECT_TRUE(fake().calls("menu_item:set_checked").empty());
  EXPECT_TRUE(fake().calls("menu_item:set_text").empty());
}

// Names match exactly: a capital letter, a trailing space or a prefix each miss. A missing key
// names the camelCase key, and a wrong type names the JSON type and value it got, such as number 0
// or null where a boolean is expected.
INSTANTIATE_TEST_SUITE_P(
    Texts, BridgeErrors,
    ::testing::Values(
        Rejection{
            "Set_tray_pin_state", {{"isPinned", false}}, "Command Set_tray_pin_state not found"},
        Rejection{
            "set_tray_pin_state ", {{"isPinned", false}}, "Command set_tray_pin_state  not found"},
        Rejection{"set_tray_pin", {{"isPinned", false}}, "Command set_tray_pin not found"},
        Rejection{"", json::object(), "Command  not found"},
        Rejection{"set_tray_pin_state", json::object(),
                  "command set_tray_pin_state missing required key isPinned"},
        Rejection{"set_tray_pin_state",
                  {{"is_pinned", false}},
                  "command set_tray_pin_state missing required key isPinned"},
        Rejection{"set_tray_pin_state",
                  {{"isPinned", "false"}},
                  "invalid args `isPinned` for command `set_tray_pin_state`: invalid type: string "
                  "\"false\", expected a boolean"},
        Rejection{"set_tray_pin_state",
                  {{"isPinned", 0}},
                  "invalid args `isPinned` for command `set_tray_pin_state`: invalid type: number "
                  "0, expected a boolean"},
        Rejection{"set_tray_pin_state",
                  {{"isPinned", nullptr}},
                  "invalid args `isPinned` for command `set_tray_pin_state`: invalid type: null, "
                  "expected a boolean"},
        Rejection{"update_open_menu_text",
                  {{"visible", json::array()}},
                  "invalid args `visible` for command `update_open_menu_text`: invalid type: "
                  "array, expected a boolean"},
        Rejection{"set_skip_taskbar", json::object(),
                  "command set_skip_taskbar missing required key skip"},
        Rejection{"auth_sign_in",
                  {{"tenantId", "t"}, {"scope", "s"}},
                  "command auth_sign_in missing required key clientId"},
        Rejection{"auth_sign_in",
                  {{"tenantId", "t"}, {"clientId", 7}, {"scope", "s"}},
                  "invalid args `clientId` for command `auth_sign_in`: invalid type: number 7, "
                  "expected a string"}));

// One menu command with one boolean argument, and the entry it must change, either in its text or
// in its tick.
struct MenuChange {
  std::string name;
  std::string key;
  bool value;
  std::string item;
  std::string text;  // expected text, or empty when the tick is what changes
  // Only read when text is empty.
  bool checked;
};

void PrintTo(const MenuChange& c, std::ostream* out) { *out << c.name << " " << c.value; }

class MenuCommands : public CommandTest, public ::testing::WithParamInterface<MenuChange> {};

// Each case sends its single key and value, then reads back only the field the case names: the
// tick when no text is expected, otherwise the text.
TEST_P(MenuCommands, ChangeTheirEntry) {
  const auto& change = GetParam();
  EXPECT_EQ(command(change.name, {{change.key, change.value}}), ok());
  const auto entry = item(change.item);
  if (change.text.empty()) {
    EXPECT_EQ(entry.is_checked(), change.checked);
  } else {
    EXPECT_EQ(entry.text(), change.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, MenuCommands,
    ::testing::Values(
        MenuChange{"set_tray_pin_state", "isPinned", false, "pin", "", false},
        MenuChange{"set_tray_pin_state", "isPinned", true, "pin", "", true},
        MenuChange{"set_tray_autostart_state", "enabled", true, "autostart", "", true},
        MenuChange{"set_tray_autostart_state", "enabled", false, "autostart", "", false},
        MenuChange{"set_tray_collapse_text", "isCollapsed", true, "collapse", "Expand"},
        MenuChange{"set_tray_collapse_text", "isCollapsed", false, "collapse", "Collapse"},
        MenuChange{"update_open_menu_text", "visible", false, "open", "Open"},
        MenuChange{"update_open_menu_text", "visible", true, "open", "Hide"}),
    [](const auto& info) {
      // Names such as "set_tray_pin_state_isPinned_false" must differ between cases; each name and
      // value pair appears only once in the list.
      return info.param.name + "_" + info.param.key + (info.param.value ? "_true" : "_false");
    });

// Each entry keeps the text of the latest call on it. Calls on one entry leave the others as they
// were set.
TEST_F(CommandTest, TextsFollowEachCallInTurn) {
  ASSERT_EQ(command("set_tray_collapse_text", {{"isCollapsed", true}}), ok());
  EXPECT_EQ(item("collapse").text(), "Expand");
  ASSERT_EQ(command("set_tray_collapse_text", {{"isCollapsed", false}}), ok());
  EXPECT_EQ(item("collapse").text(), "Collapse");
  ASSERT_EQ(command("update_open_menu_text", {{"visible", false}}), ok());
  ASSERT_EQ(command("set_tray_pin_state", {{"isPinned", false}}), ok());
  EXPECT_EQ(item("open").text(), "Open");
  EXPECT_FALSE(item("pin").is_checked());
}

struct UpdateCase {
  bool has_update;
  bool icon_present;
};

void PrintTo(const UpdateCase& c, std::ostream* out) {
  *out << "hasUpdate " << c.has_update << (c.icon_present ? " with icon" : " without icon");
}

class UpdateState : public CommandTest, public ::testing::WithParamInterface<UpdateCase> {};

// hasUpdate true enables only "update" and disables "check-updates" and "changelog"; false does
// the reverse. With the icon removed, the command still answers ok and the entries still change,
// because menu_ outlives the icon. The tooltip is only checked while the icon exists.
TEST_P(UpdateState, OnlyUpdateIsEnabledWhileOneIsOffered) {
  const auto [has_update, icon_present] = GetParam();
  // Start from the opposite state so every entry has to change.
  ASSERT_EQ(command("set_tray_update_state", {{"hasUpdate", !has_update}}), ok());
  if (!icon_present) ASSERT_TRUE(app().remove_tray_by_id("main").ok());

  EXPECT_EQ(command("set_tray_update_state", {{"hasUpdate", has_update}}), ok());
  EXPECT_EQ(item("check-updates").is_enabled(), !has_update);
  EXPECT_EQ(item("update").is_enabled(), has_update);
  EXPECT_EQ(item("changelog").is_enabled(), !has_update);
  if (icon_present) {
    EXPECT_EQ(main_tray(app())->tooltip(),
              has_update ? "tasklark \xE2\x80\x93 update available" : "tasklark");
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutIcon, UpdateState,
                         ::testing::Values(UpdateCase{true, true}, UpdateCase{false, true},
                                           UpdateCase{true, false}, UpdateCase{false, false}),
                         [](const auto& info) {
                           return std::string(info.param.has_update ? "Offered" : "NotOffered") +
                                  (info.param.icon_present ? "WithIcon" : "WithoutIcon");
                         });

// The failure is aimed at the "update" entry only. "check-updates", set before it, stays disabled,
// while "changelog" and the tooltip, which come after, are never reached. The error text is passed
// through as the answer.
TEST_F(CommandTest, UpdateStateStopsAtTheFirstEntryThatFails) {
  fake().fail("menu_item:set_enabled", "menu gone", "update");
  EXPECT_EQ(command("set_tray_update_state", {{"hasUpdate", true}}), err("menu gone"));
  EXPECT_FALSE(item("check-updates").is_enabled()) << "the step before the failure stays done";
  EXPECT_TRUE(item("changelog").is_enabled());
  EXPECT_EQ(main_tray(app())->tooltip(), "tasklark");
}

// A failing tooltip does not turn the answer into an error, and the entry changes made before it
// stay in place.
TEST_F(CommandTest, UpdateStateIgnoresAFailingTooltip) {
  fake().fail("tray:set_tooltip", "no tooltips here");
  EXPECT_EQ(command("set_tray_update_state", {{"hasUpdate", true}}), ok());
  EXPECT_TRUE(item("update").is_enabled());
}

// Each of the five menu commands answers with the poisoned-lock text before it touches any entry
// or the tooltip, so none of the four shell operations is recorded.
TEST_F(CommandTest, PoisonedMenuStateAnswersSoAndChangesNothing) {
  {
    // The braces release the lock before the commands run, so they meet a poisoned state rather
    // than a lock that is still held.
    auto lock = app().try_state<TrayMenuState>()->lock();
    ASSERT_TRUE(lock.ok());
    lock->poison();
  }
  fake().clear_calls();
  const std::vector<std::pair<std::string, json>> calls{
      {"set_tray_pin_state", {{"isPinned", false}}},
      {"set_tray_update_state", {{"hasUpdate", true}}},
      {"set_tray_collapse_text", {{"isCollapsed", true}}},
      {"set_tray_autostart_state", {{"enabled", true}}},
      {"update_open_menu_text", {{"visible", false}}},
  };
  for (const auto& [name, args] : calls) {
    EXPECT_EQ(command(name, args), err("poisoned lock: another task failed inside")) << name;
  }
  EXPECT_TRUE(fake().calls("menu_item:set_checked").empty());
  EXPECT_TRUE(fake().calls("menu_item:set_text").empty());
  EXPECT_TRUE(fake().calls("menu_item:set_enabled").empty());
  EXPECT_TRUE(fake().calls("tray:set_tooltip").empty());
  // The taskbar flag takes no lock.
  EXPECT_EQ(command("set_skip_taskbar", {{"skip", true}}), ok());
}

// The command sets the fake window's flag both ways. When the shell refuses, its text becomes the
// answer.
TEST_F(CommandTest, SkipTaskbarSetsTheMainWindowsFlag) {
  EXPECT_EQ(command("set_skip_taskbar", {{"skip", true}}), ok());
  EXPECT_TRUE(fake().window("main")->skip_taskbar);
  EXPECT_EQ(command("set_skip_taskbar", {{"skip", false}}), ok());
  EXPECT_FALSE(fake().window("main")->skip_taskbar);

  fake().fail("window:set_skip_taskbar", "the window manager refused");
  EXPECT_EQ(command("set_skip_taskbar", {{"skip", true}}), err("the window manager refused"));
}

using NoMainWindow = HostTest;

// Here the only window is labelled "quickadd", so there is no "main" window. The command, although
// sent from quickadd, answers "window not found" and leaves quickadd's flag unset.
TEST_F(NoMainWindow, SkipTaskbarAnswersWindowNotFound) {
  auto context = manifest::generated_context();
  context.windows[0].label = "quickadd";
  build(std::move(context));
  ASSERT_TRUE(fake().start().ok());
  EXPECT_EQ(command("set_skip_taskbar", {{"skip", true}}, "quickadd"), err("window not found"));
  EXPECT_FALSE(fake().window("quickadd")->skip_taskbar);
}

// The notes arrive as one JSON string, not as a parsed object. Parsed, they hold 83 entries,
// matching manifest::RELEASE_NOTES.
TEST_F(CommandTest, VersionsArriveAsOneStringOfTheStoredNotes) {
  const json reply = command("get_versions_json");
  ASSERT_TRUE(reply.contains("ok")) << reply;
  ASSERT_TRUE(reply["ok"].is_string());
  EXPECT_EQ(reply["ok"].get<std::string>(), manifest::RELEASE_NOTES);
  EXPECT_EQ(json::parse(reply["ok"].get<std::string>()).size(), 83u);
}

// The answer is empty where the shell can place windows. Only when placing is off does it carry
// WAYLAND_ALONE_LIMITS.
TEST_F(CommandTest, DesktopLimitsAreWordsOnlyWhereWindowsCannotBePlaced) {
  EXPECT_EQ(command("get_desktop_limits"), ok(""));
  fake().set_places_windows(false);
  EXPECT_EQ(command("get_desktop_limits"), ok(std::string(WAYLAND_ALONE_LIMITS)));
}

// Windows the app itself creates with its own content may call commands. The same request from a
// page of another origin gets an "err" answer.
TEST_F(CommandTest, AreOpenToEveryWindowOfTheOwnContentOnly) {
  for (const char* label : {"quickadd", "shortcuts", "themes"}) {
    shell::WindowSettings settings;
    settings.label = label;
    ASSERT_TRUE(app().create_window(settings).ok());
    EXPECT_TRUE(command("get_versions_json", json::object(), label).contains("ok")) << label;
  }
  // The request is built in the shape the page posts, so only the origin differs from the calls
  // above.
  const json request{{"op", "command"}, {"args", {{"name", "get_versions_json"}}}};
  const json foreign =
      json::parse(fake().page_call("main", request.dump(), "https://elsewhere.example"));
  EXPECT_TRUE(foreign.contains("err")) << foreign;
}

}  // namespace
}  // namespace tasklark::host
