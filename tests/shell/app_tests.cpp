/*
 * Drives the shell App through its fake controller. Each fixture test builds an App from one fixed
 * Context, takes the fake controller behind it, starts it, and then sends page calls as JSON text
 * tagged with a window label and an origin, checking the reply, which holds either "ok" or "err".
 * The effects on the platform are read back from the fake: window state, recorded calls, delivered
 * events, written files and the exit status. Tests outside the fixture build an App directly to
 * check setup failures, the exit status, update endpoints, menu items, managed state and the
 * Guarded lock.
 */
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <tasklark/shell/fake.hpp>
#include <tasklark/shell/shell.hpp>
#include <thread>

namespace ts = tasklark::shell;
using nlohmann::json;

namespace {

// Holds one hidden 400x500 "main" window, grants each listed operation to all four labels, and
// limits files to the home directory and its tree. Operations left off this list, such as
// window:set_always_on_top, are refused, and the test at 233 relies on that.
ts::Context context() {
  ts::Context c;
  c.product_name = "tasklark";
  ts::WindowSettings main;
  main.label = "main";
  main.visible = false;
  main.width = 400;
  main.height = 500;
  c.windows.push_back(main);
  // "quickadd" and "themes" have to be listed, or pages in windows created under those labels
  // could call nothing; the events test emits from "quickadd".
  const std::vector<std::string> all{"main", "quickadd", "shortcuts", "themes"};
  for (const char* op :
       {"window:show", "window:hide", "window:is_visible", "window:create", "window:set_position",
        "window:outer_position", "event:emit", "event:emit_to", "fs:write_text_file", "dialog:save",
        "menu:popup", "process:exit", "window:primary_monitor"})
    c.permissions.push_back({"any", op, all});
  c.fs_scope = {"$HOME", "$HOME/**"};
  return c;
}

// app owns the App. fake points into it without owning it, so it stays valid only while app lives.
struct Fixture : testing::Test {
  std::unique_ptr<ts::App> app;
  ts::fake::Controller* fake = nullptr;

  // build has to run before call; start must succeed before the fake accepts page calls.
  void build(ts::Builder builder = {}) {
    auto built = builder.build(context());
    ASSERT_TRUE(built) << built.error();
    app = std::move(*built);
    fake = &ts::fake::controller(*app);
    ASSERT_TRUE(fake->start());
  }
  // The default origin is the app's own scheme and host, which passes the permission check.
  // Replies are parsed so that tests compare JSON values and not text.
  json call(const std::string& label, json request, std::string origin = "tasklark://localhost") {
    return json::parse(fake->page_call(label, request.dump(), origin));
  }
};

// The handler returns true when it takes a command and false for an unknown name, which the bridge
// answers with "Command <name> not found". Names are matched exactly, so "Ping" is not found.
ts::Builder with_commands() {
  ts::Builder builder;
  builder.invoke_handler([](ts::App& app, const ts::Window& caller, std::string name, json args,
                            ts::Resolver resolver) {
    if (name == "ping") {
      // value("n", 0) gives 0 when the page sends no n.
      resolver.resolve({{"pong", args.value("n", 0)}, {"from", caller.label()}});
      return true;
    }
    if (name == "slow") {
      // The resolver is copied into the spawned task and answers after the handler has returned;
      // page_call still returns "late", so it waits for the answer.
      app.spawn([resolver] { resolver.resolve("late"); });
      return true;
    }
    // Taking a command and then dropping the resolver without an answer gets the reply "the
    // command ended without an answer".
    if (name == "forgotten") return true;  // drops the resolver
    // The bridge turns the exception's message into the "err" text.
    if (name == "boom") throw std::runtime_error("it broke");
    return false;
  });
  return builder;
}

TEST_F(Fixture, CommandsAnswerThroughTheBridge) {
  build(with_commands());
  EXPECT_EQ(call("main", {{"op", "command"}, {"args", {{"name", "ping"}, {"args", {{"n", 3}}}}}}),
            json({{"ok", {{"pong", 3}, {"from", "main"}}}}));
  EXPECT_EQ(call("main", {{"op", "command"}, {"args", {{"name", "slow"}}}}),
            json({{"ok", "late"}}));
  EXPECT_EQ(call("main", {{"op", "command"}, {"args", {{"name", "Ping"}}}}),
            json({{"err", "Command Ping not found"}}));
  EXPECT_EQ(call("main", {{"op", "command"}, {"args", {{"name", "forgotten"}}}}),
            json({{"err", "the command ended without an answer"}}));
  EXPECT_EQ(call("main", {{"op", "command"}, {"args", {{"name", "boom"}}}}),
            json({{"err", "it broke"}}));
}

// Any origin other than the app's own is refused for every operation, even listed ones, and the
// refused window:show leaves main hidden.
TEST_F(Fixture, ForeignPagesCanCallNothing) {
  build(with_commands());
  const json refused = {{"err", "operation command is not allowed for window main"}};
  EXPECT_EQ(call("main", {{"op", "command"}, {"args", {{"name", "ping"}}}}, "https://evil.example"),
            refused);
  EXPECT_EQ(call("main", {{"op", "window:show"}, {"args", {{"label", "main"}}}}, "https://x.y"),
            json({{"err", "operation window:show is not allowed for window main"}}));
  EXPECT_FALSE(fake->window("main")->visible);
}

TEST_F(Fixture, UnlistedOperationIsRefusedAndChangesNothing) {
  build();
  EXPECT_EQ(call("main", {{"op", "window:set_always_on_top"},
                          {"args", {{"label", "main"}, {"value", false}}}}),
            json({{"err", "operation window:set_always_on_top is not allowed for window main"}}));
  // The fake recorded no call, so the refusal happens before the platform is touched.
  EXPECT_TRUE(fake->calls("window:set_always_on_top").empty());
  // Each malformed input (text that is not JSON, an array, a call with no op, args that are not an
  // object) gets an "err" reply and does not throw.
  for (const char* bad : {"not json", "[]", R"({"args":{}})", R"({"op":"window:show","args":[]})"})
    EXPECT_TRUE(json::parse(fake->page_call("main", bad)).contains("err")) << bad;
}

TEST_F(Fixture, ACallNestedDeeperThanAnyPageMakesIsRefusedWithoutACrash) {
  build();
  // Copying and writing out JSON recurse once per level: 100,000 levels overflowed the stack.
  const auto emit = [&](int levels) {
    return json::parse(
        fake->page_call("main", R"({"op":"event:emit","args":{"event":"e","payload":)" +
                                    std::string(levels, '[') + std::string(levels, ']') + "}}"));
  };
  // Per the message, the limit is 256 levels: 200 pass, and both 300 and 100,000 are refused with
  // the same text.
  EXPECT_EQ(emit(200), json({{"ok", nullptr}}));
  for (int levels : {300, 100000})
    EXPECT_EQ(emit(levels), json({{"err", "malformed call: nested deeper than 256 levels"}}))
        << levels;
}

TEST_F(Fixture, WindowOperationsFromThePage) {
  build();
  EXPECT_EQ(call("main", {{"op", "window:is_visible"}, {"args", {{"label", "main"}}}}),
            json({{"ok", false}}));
  EXPECT_EQ(call("main", {{"op", "window:show"}, {"args", {{"label", "main"}}}}),
            json({{"ok", nullptr}}));
  EXPECT_TRUE(fake->window("main")->visible);
  // A single 3840x2160 monitor at scale 2 is primary, so logical (10.5, 20) becomes physical (21,
  // 40): each coordinate is doubled.
  fake->set_monitors({{"m", {0, 0}, {3840, 2160}, 2}}, 0);
  call("main", {{"op", "window:set_position"},
                {"args", {{"label", "main"}, {"unit", "logical"}, {"x", 10.5}, {"y", 20}}}});
  EXPECT_EQ(fake->window("main")->position, (ts::PhysicalPosition{21, 40}));
  EXPECT_EQ(call("main", {{"op", "window:outer_position"}, {"args", {{"label", "main"}}}}),
            json({{"ok", {{"x", 21}, {"y", 40}}}}));
  // An unknown label is answered with "window not found".
  EXPECT_EQ(call("main", {{"op", "window:show"}, {"args", {{"label", "nope"}}}}),
            json({{"err", "window not found"}}));
  // The primary monitor's scaleFactor is the 2 set above.
  EXPECT_EQ(call("main",
                 {{"op", "window:primary_monitor"}, {"args", json::object()}})["ok"]["scaleFactor"],
            2);
}

TEST_F(Fixture, PageCreatesOnlyOwnContentWindows) {
  build();
  const json themes = {{"label", "themes"}, {"url", "index.html"}, {"visible", false}};
  EXPECT_EQ(call("main", {{"op", "window:create"}, {"args", {{"options", themes}}}}),
            json({{"ok", nullptr}}));
  EXPECT_EQ(fake->window("themes")->settings.url, "tasklark://localhost/index.html");
  EXPECT_EQ(call("main", {{"op", "window:create"}, {"args", {{"options", themes}}}}),
            json({{"err", "a window with the label `themes` already exists"}}));
  const json foreign = {{"label", "web"}, {"url", "https://example.com"}};
  EXPECT_TRUE(
      call("main", {{"op", "window:create"}, {"args", {{"options", foreign}}}}).contains("err"));
  EXPECT_FALSE(fake->window("web"));
}

// event:emit reaches every window and emit_to reaches only its target. Each window receives events
// in the order they were sent: quickadd gets quick, hello, blink, and main gets quick, blink.
// Events sent by the app itself carry an empty source.
TEST_F(Fixture, EventsReachEveryPageOrOneWithTheirSource) {
  build();
  call("main", {{"op", "window:create"},
                {"args", {{"options", {{"label", "quickadd"}, {"url", "index.html"}}}}}});
  call("quickadd",
       {{"op", "event:emit"}, {"args", {{"event", "quick-add"}, {"payload", {{"text", "x"}}}}}});
  call("main", {{"op", "event:emit_to"}, {"args", {{"target", "quickadd"}, {"event", "hello"}}}});
  ASSERT_TRUE(app->emit("tray-blink", nullptr));
  const json quick = {{"name", "quick-add"}, {"payload", {{"text", "x"}}}, {"source", "quickadd"}};
  const json blink = {{"name", "tray-blink"}, {"payload", nullptr}, {"source", ""}};
  const json hello = {{"name", "hello"}, {"payload", nullptr}, {"source", "main"}};
  EXPECT_EQ(fake->window("main")->events, (std::vector<json>{quick, blink}));
  EXPECT_EQ(fake->window("quickadd")->events, (std::vector<json>{quick, hello, blink}));
  EXPECT_TRUE(call("main", {{"op", "event:emit"}, {"args", {{"event", "shell://window-moved"}}}})
                  .contains("err"));
}

// An emit from another thread is queued, and nothing reaches the page until pump runs the queued
// work on the main thread.
TEST_F(Fixture, EmitFromAWorkerArrivesOnTheMainThread) {
  build();
  std::thread([&] { (void)app->emit("tray-check-updates", nullptr); }).join();
  EXPECT_TRUE(fake->window("main")->events.empty());
  fake->pump();
  EXPECT_EQ(fake->window("main")->events.size(), 1u);
}

TEST_F(Fixture, WindowEventsReachHandlerAndPage) {
  std::vector<std::string> seen;
  ts::Builder builder;
  builder.on_window_event([&](ts::App&, const ts::Window& window, const ts::WindowEvent& event) {
    if (std::holds_alternative<ts::CloseRequested>(event)) {
      seen.push_back("close " + window.label());
      if (window.label() == "main") std::get<ts::CloseRequested>(event).prevent_close();
    } else if (std::holds_alternative<ts::Moved>(event)) {
      seen.push_back("moved");
    } else if (std::holds_alternative<ts::Destroyed>(event)) {
      seen.push_back("destroyed " + window.label());
    }
  });
  build(std::move(builder));
  fake->move_window("main", {5, 6});
  EXPECT_EQ(fake->window("main")->events.back(),
            json({{"name", "shell://window-moved"},
                  {"payload", {{"label", "main"}, {"x", 5}, {"y", 6}}},
                  {"source", ""}}));
  // request_close returns false when the handler prevented the close, and the window stays.
  EXPECT_FALSE(fake->request_close("main"));
  EXPECT_TRUE(fake->window("main"));
  ASSERT_TRUE(app->create_window({.label = "themes"}));
  // A close that is not prevented destroys the window, and the handler sees "destroyed themes"
  // after "close themes".
  EXPECT_TRUE(fake->request_close("themes"));
  EXPECT_FALSE(app->get_window("themes"));
  EXPECT_EQ(seen,
            (std::vector<std::string>{"moved", "close main", "close themes", "destroyed themes"}));
}

// /tmp lies outside the $HOME scope, so the first write is refused. Once the save dialog returns
// that path, the same write is allowed, as with the picked list of path_allowed.
TEST_F(Fixture, SaveDialogPickOpensThatPathForWriting) {
  build();
  const json write = {{"op", "fs:write_text_file"},
                      {"args", {{"path", "/tmp/tasklark-x.json"}, {"contents", "[]"}}}};
  EXPECT_EQ(call("main", write),
            json({{"err", "path /tmp/tasklark-x.json is outside the allowed paths"}}));
  fake->set_save_dialog_answer("/tmp/tasklark-x.json");
  EXPECT_EQ(call("main", {{"op", "dialog:save"}, {"args", json::object()}}),
            json({{"ok", "/tmp/tasklark-x.json"}}));
  EXPECT_EQ(call("main", write), json({{"ok", nullptr}}));
  EXPECT_EQ(fake->file("/tmp/tasklark-x.json"), "[]");
}

// One choice is queued; the second popup finds none and answers null.
TEST_F(Fixture, PopupAnswersTheChosenId) {
  build();
  const json items = json::parse(R"([{"kind":"item","id":"0","text":"Copy","enabled":true}])");
  fake->queue_popup_choice("0");
  EXPECT_EQ(call("main", {{"op", "menu:popup"}, {"args", {{"items", items}}}}),
            json({{"ok", "0"}}));
  EXPECT_EQ(call("main", {{"op", "menu:popup"}, {"args", {{"items", items}}}}),
            json({{"ok", nullptr}}));
}

// The icon is 16 bytes for 2x2 pixels, four bytes per pixel. process:exit takes effect only at
// pump, which closes the windows and removes the tray icon exactly once.
TEST_F(Fixture, ExitClosesWindowsAndRemovesIcons) {
  build();
  auto item = app->create_menu_item("exit", "Exit", true);
  ASSERT_TRUE(item);
  auto menu = app->create_menu({*item});
  ASSERT_TRUE(menu);
  ASSERT_TRUE(app->create_tray_icon({.id = "main",
                                     .icon = {std::vector<std::uint8_t>(16, 255), 2, 2},
                                     .tooltip = "tasklark",
                                     .menu = *menu}));
  EXPECT_EQ(call("main", {{"op", "process:exit"}, {"args", {{"code", 0}}}}),
            json({{"ok", nullptr}}));
  fake->pump();
  EXPECT_EQ(fake->exit_status(), 0);
  EXPECT_FALSE(app->get_window("main"));
  EXPECT_FALSE(app->tray_by_id("main"));
  EXPECT_EQ(fake->calls("tray:remove").size(), 1u);
}

struct ExitCode {
  const char* name;
  json code;
  // The status the loop ends with; none when the call is refused.
  std::optional<int> status;
};

void PrintTo(const ExitCode& c, std::ostream* out) { *out << c.code.dump(); }

struct ProcessExit : Fixture, testing::WithParamInterface<ExitCode> {};

// A refused code leaves no exit status and main still open after pump.
TEST_P(ProcessExit, EndsWithAnIntCodeAndRefusesTheRest) {
  const ExitCode& c = GetParam();
  build();
  const json answer = call("main", {{"op", "process:exit"}, {"args", {{"code", c.code}}}});
  fake->pump();
  if (c.status) {
    EXPECT_EQ(answer, json({{"ok", nullptr}}));
    EXPECT_EQ(fake->exit_status(), c.status);
  } else {
    EXPECT_EQ(answer,
              json({{"err", "code must be a whole number from -2147483648 to 2147483647"}}));
    EXPECT_EQ(fake->exit_status(), std::nullopt);
    EXPECT_TRUE(app->get_window("main"));
  }
}

// Each boundary is tested at the limit and one step past it: 2147483647 and -2147483648 pass,
// while 2147483648 and -2147483649 fail.
INSTANTIATE_TEST_SUITE_P(
    Codes, ProcessExit,
    testing::Values(ExitCode{"Zero", 0, 0}, ExitCode{"Three", 3, 3}, ExitCode{"Negative", -1, -1},
                    ExitCode{"WrittenAsAFraction", 7.0, 7},
                    ExitCode{"LargestInt", 2147483647, 2147483647},
                    ExitCode{"SmallestInt", -2147483647 - 1, -2147483647 - 1},
                    ExitCode{"JustAboveInt", 2147483648LL, std::nullopt},
                    ExitCode{"JustBelowInt", -2147483649LL, std::nullopt},
                    ExitCode{"TwoToThe32", 4294967296LL, std::nullopt},
                    ExitCode{"Huge", 1e300, std::nullopt}, ExitCode{"Fraction", 1.5, std::nullopt},
                    ExitCode{"NegativeFraction", -0.5, std::nullopt}),
    [](const testing::TestParamInfo<ExitCode>& info) { return std::string(info.param.name); });

// fail makes the fake refuse menu_item:create for the id "open" with "no menus today"; run returns
// that text behind the setup-hook prefix.
TEST(FakeApp, FailedSetupStopsTheLoopWithItsText) {
  ts::Builder builder;
  builder.setup([](ts::App& app) -> ts::Result<void> {
    auto item = app.create_menu_item("open", "Hide", true);
    if (!item) return item.take_error();
    return {};
  });
  auto app = std::move(*builder.build(context()));
  ts::fake::controller(*app).fail("menu_item:create", "no menus today", "open");
  auto ran = app->run();
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "error encountered during setup hook: no menus today");
}

// The task spawned during setup calls exit(3) after the loop starts, and run returns that status.
TEST(FakeApp, RunReturnsTheExitStatus) {
  ts::Builder builder;
  builder.setup([](ts::App& app) -> ts::Result<void> {
    app.spawn([&app] { app.exit(3); });
    return {};
  });
  auto app = std::move(*builder.build(context()));
  auto ran = app->run();
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*ran, 3);
}

// With the Updates facility added, build refuses an endpoint that does not use https.
TEST(Build, RefusesAnUpdateEndpointWithoutHttps) {
  ts::Builder builder;
  builder.facility(ts::facility::Updates{});
  auto c = context();
  c.updater.endpoints = {"http://updates.example/latest.json"};
  auto built = builder.build(c);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(),
            "The configured updater endpoint must use a secure protocol like `https`.");
}

// set_checked fails on a plain item. A failed set_text leaves the text the item reports unchanged.
TEST(MenuItems, CheckStateOnlyOnCheckItems) {
  auto app = std::move(*ts::Builder().build(context()));
  auto item = *app->create_menu_item("open", "Hide", true);
  auto check = *app->create_check_item("pin", "Pin to top", true, true);
  EXPECT_FALSE(item.set_checked(true));
  ASSERT_TRUE(check.set_checked(false));
  EXPECT_FALSE(check.is_checked());
  ts::fake::controller(*app).fail("menu_item:set_text", "gone");
  EXPECT_FALSE(item.set_text("Open"));
  EXPECT_EQ(item.text(), "Hide");
}

struct Counter {
  int value;
};

// manage returns false for a type already registered and keeps the first value. Until something is
// registered, try_state gives null and state tests false.
TEST(States, FirstRegistrationWins) {
  auto app = std::move(*ts::Builder().build(context()));
  EXPECT_EQ(app->try_state<Counter>(), nullptr);
  EXPECT_FALSE(app->state<Counter>());
  EXPECT_TRUE(app->manage<Counter>(1));
  EXPECT_FALSE(app->manage<Counter>(2));
  EXPECT_EQ(app->try_state<Counter>()->value, 1);
}

// An exception thrown while a lock is held poisons the Guarded, so every later lock returns this
// error and no value.
TEST(Guarded, ExceptionInsideAHolderPoisons) {
  ts::Guarded<int> guarded(1);
  try {
    auto lock = guarded.lock();
    ASSERT_TRUE(lock);
    **lock = 2;
    throw std::runtime_error("fail inside");
  } catch (const std::runtime_error&) {
  }
  auto again = guarded.lock();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "poisoned lock: another task failed inside");
}

// Locks are handed out in ticket order. queued() counts every ticket taken, including the first
// holder's, so after waiter i has taken its ticket the count is i + 2.
TEST(Guarded, WaitersAreServedInOrder) {
  ts::Guarded<std::vector<int>> guarded;
  // The first lock lives on the heap so that reset can release it once all four threads are
  // waiting.
  auto first = std::make_unique<ts::Guarded<std::vector<int>>::Lock>(std::move(*guarded.lock()));
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&guarded, i] { (*guarded.lock())->push_back(i); });
    // Each waiter takes its ticket before the next starts.
    while (guarded.queued() < static_cast<std::uint64_t>(i) + 2) std::this_thread::yield();
  }
  first.reset();
  for (auto& t : threads) t.join();
  EXPECT_EQ(**guarded.lock(), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
