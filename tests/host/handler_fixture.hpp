#pragma once
// The host started on the fake shell with its tray menu at hand, for the tray and window handler
// tests: what the page was sent, which shell calls were made, and where snapping moved the window.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host_fixture.hpp"
#include "tasklark/host/setup.hpp"
#include "tasklark/host/states.hpp"
#include "tasklark/manifest/context.hpp"

namespace tasklark::host::testing_support {

inline shell::Context with_main_as(const std::string& label) {
  shell::Context context = manifest::generated_context();
  context.windows.at(0).label = label;
  return context;
}

inline shell::Context with_second_window(const std::string& label) {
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
    for (const nlohmann::json& event : window->events) {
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
  void click(shell::IconEventKind kind, shell::MouseButton button, shell::ButtonState state) {
    fake().icon_event("main", shell::IconEvent{kind, button, state, {}, {}});
  }
  void left_click() {
    click(shell::IconEventKind::Click, shell::MouseButton::Left, shell::ButtonState::Up);
  }

  std::optional<shell::PhysicalPosition> snap_target() {
    auto lock = app().try_state<SnapState>()->lock();
    EXPECT_TRUE(lock.ok());
    return lock.ok() ? **lock : std::nullopt;
  }
  // Where the handler moved the window in answer to each move, if it did.
  std::vector<shell::PhysicalPosition> snaps() {
    std::vector<shell::PhysicalPosition> out;
    for (const auto& call : fake().calls("window:set_position"))
      out.push_back({call.args["x"], call.args["y"]});
    return out;
  }
  std::optional<shell::PhysicalPosition> move(shell::PhysicalPosition to) {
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

}  // namespace tasklark::host::testing_support
