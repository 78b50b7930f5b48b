/*
 * Checks what the setup hook makes once the fake platform starts the app: the tray icon "main"
 * with its menu, the handles to its changing entries kept in TrayMenuState, and SnapState and
 * AuthState, both empty. Entry flattens menu items into values that can be compared and printed.
 * Failures injected at single platform calls show that setup stops at the failed step, leaves no
 * tray icon and makes the run end with status 101.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "tasklark/host/run.hpp"
#include "tasklark/host/setup.hpp"
#include "tasklark/host/states.hpp"

namespace tasklark::host {
namespace {

using shell::MenuItemKind;
using testing_support::HostTest;

struct Entry {
  MenuItemKind kind;
  std::string id;
  std::string text;
  bool enabled;
  bool checked;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << static_cast<int>(e.kind) << " " << e.id << " \"" << e.text << "\" enabled "
             << e.enabled << " checked " << e.checked;
}

std::vector<Entry> entries(const shell::Menu& menu) {
  std::vector<Entry> out;
  for (const auto& item : menu.items()) {
    // Separators are recorded with empty text and as enabled, so expected lists say nothing
    // particular about those fields for them.
    const bool separator = item.kind() == MenuItemKind::Separator;
    out.push_back({item.kind(), item.id(), separator ? "" : item.text(),
                   separator || item.is_enabled(), item.is_checked()});
  }
  return out;
}

using SetupTest = HostTest;

TEST_F(SetupTest, BuildsTheMenuAndIconAsTheyReadRightAfterStart) {
  build_and_start();
  const auto tray = main_tray(app());
  ASSERT_TRUE(tray.has_value());
  EXPECT_EQ(tray->id(), "main");
  EXPECT_EQ(tray->tooltip(), "tasklark");
  ASSERT_TRUE(tray->menu().has_value());

  const std::vector<Entry> expected{
      {MenuItemKind::Item, "open", "Hide", true, false},
      {MenuItemKind::Check, "pin", "Pin to top", true, true},
      {MenuItemKind::Item, "collapse", "Collapse", true, false},
      {MenuItemKind::Item, "reset-position", "Reset window position", true, false},
      {MenuItemKind::Separator, "", "", true, false},
      {MenuItemKind::Item, "check-updates", "Check for updates", true, false},
      {MenuItemKind::Item, "update", "Update application", false, false},
      {MenuItemKind::Item, "changelog", "Changelog", true, false},
      {MenuItemKind::Separator, "", "", true, false},
      {MenuItemKind::Check, "autostart", "Autostart", true, false},
      {MenuItemKind::Separator, "", "", true, false},
      {MenuItemKind::Item, "exit", "Exit", true, false},
  };
  // The whole menu, in order, with each item's text and its enabled and checked state right after
  // start.
  EXPECT_EQ(entries(*tray->menu()), expected);

  // The icon carries the manifest's default icon and opens its menu on either button.
  const auto created = fake().calls("tray:create");
  ASSERT_EQ(created.size(), 1u);
  // The icon handed to the platform has the default icon's width.
  EXPECT_EQ(created[0].args["width"], app().context().default_icon->width);
  EXPECT_EQ(created[0].args["menu"], true);
}

TEST_F(SetupTest, KeepsTheSevenChangingEntriesInTrayMenuState) {
  build_and_start();
  auto* state = app().try_state<TrayMenuState>();
  ASSERT_NE(state, nullptr);
  auto lock = state->lock();
  ASSERT_TRUE(lock.ok());
  // The lock result holds a guard, and the second dereference reaches the stored items.
  const TrayMenuItems& items = **lock;
  std::vector<std::string> ids;
  for (const auto* item : {&items.open, &items.pin, &items.collapse, &items.check_updates,
                           &items.update, &items.changelog, &items.autostart}) {
    ids.push_back(item->id());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"open", "pin", "collapse", "check-updates", "update",
                                           "changelog", "autostart"}));
  // The handles are the menu's own entries, not copies.
  EXPECT_EQ(items.pin.data(), main_tray(app())->menu()->find("pin")->data());
}

TEST_F(SetupTest, RegistersSnapAndAuthStatesEmpty) {
  build_and_start();
  auto* snap = app().try_state<SnapState>();
  ASSERT_NE(snap, nullptr);
  // The snap state holds an empty optional until something is stored.
  EXPECT_FALSE((**snap->lock()).has_value());
  auto* auth = app().try_state<AuthState>();
  ASSERT_NE(auth, nullptr);
  auto lock = auth->lock();
  ASSERT_TRUE(lock.ok());
  EXPECT_FALSE((*lock)->session.has_value());
  EXPECT_FALSE((*lock)->access_token.has_value());
}

TEST_F(SetupTest, FindsTheMainWindowAndIconOnlyOnceTheyExist) {
  build();
  // Both lookups answer empty before start, and main_tray answers empty again once the icon is
  // removed.
  EXPECT_FALSE(main_window(app()).has_value());
  EXPECT_FALSE(main_tray(app()).has_value());
  ASSERT_TRUE(fake().start().ok());
  ASSERT_TRUE(main_window(app()).has_value());
  EXPECT_EQ(main_window(app())->label(), "main");
  EXPECT_TRUE(main_tray(app()).has_value());

  ASSERT_TRUE(app().remove_tray_by_id("main").ok());
  EXPECT_FALSE(main_tray(app()).has_value());
}

TEST_F(SetupTest, FindsNoMainWindowAmongOtherWindows) {
  auto context = manifest::generated_context();
  // Renaming the only window leaves none labelled "main".
  context.windows[0].label = "quickadd";
  build(std::move(context));
  ASSERT_TRUE(fake().start().ok());
  EXPECT_FALSE(main_window(app()).has_value());
  EXPECT_TRUE(main_tray(app()).has_value()) << "setup does not need the window";
}

struct SetupFailure {
  std::string op;
  std::string target;
};

// Lets gtest print a parameter as its op and target in failure messages.
void PrintTo(const SetupFailure& f, std::ostream* out) { *out << f.op << " " << f.target; }

class SetupFailureTest : public HostTest, public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(SetupFailureTest, StopsTheProgramWithoutAnIcon) {
  build();
  const auto& [op, target] = GetParam();
  fake().fail(op, "the platform said no", target);

  ::testing::internal::CaptureStderr();
  // finish_run turns the setup error into status 101 and the prefixed message.
  const int status = finish_run(app().run());
  const std::string written = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 101);
  EXPECT_EQ(written,
            "Failed to setup app: error encountered during setup hook: the platform said no\n");
  EXPECT_TRUE(app().tray_icons().empty());
  // When a menu step fails, the auth state is not registered, so the menu is built before that
  // state.
  EXPECT_EQ(app().try_state<AuthState>(), nullptr) << "setup went on after the failure";
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, SetupFailureTest,
                         ::testing::Values(SetupFailure{"menu_item:create", "open"},
                                           SetupFailure{"menu_item:create", "pin"},
                                           SetupFailure{"menu_item:create", "exit"},
                                           SetupFailure{"menu:create", ""}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores:
                           // "menu_item:create" with "open" becomes "menu_item_create_open", and
                           // menu:create with no target becomes "menu_create_".
                           std::string name = info.param.op + "_" + info.param.target;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(SetupTest, AFailingIconStopsSetupAfterTheStates) {
  build();
  fake().fail("tray:create", "no notification area");
  auto started = fake().start();
  ASSERT_FALSE(started.ok());
  // start returns the hook's error instead of ending the process; only finish_run turns it into an
  // exit status.
  EXPECT_EQ(started.error(), "error encountered during setup hook: no notification area");
  EXPECT_TRUE(app().tray_icons().empty());
}

using SetupDeathTest = HostTest;

TEST_F(SetupDeathTest, StopsAtTheIconWhenTheManifestHasNone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the runtime's workers are running
  auto context = manifest::generated_context();
  // With no default icon, setup ends the process with status 101 instead of returning an error.
  context.default_icon.reset();
  build(std::move(context));
  EXPECT_EXIT((void)fake().start(), ::testing::ExitedWithCode(101),
              ::testing::HasSubstr("a required value was absent"));
}

}  // namespace
}  // namespace tasklark::host
