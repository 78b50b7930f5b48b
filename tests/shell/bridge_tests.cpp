/*
 * Checks the bridge's standalone helpers: the permission check against the list, the window label
 * and the origin; '*' label patterns; origin extraction; resolving page URLs; the JavaScript text
 * for boot and dispatch; the reply envelopes; and parsing window options, popup items, popup
 * anchors and file paths. All of them are plain functions of their arguments, so each test needs
 * no App.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <tasklark/shell/bridge.hpp>

namespace ts = tasklark::shell;

namespace {

// Only main may create windows, and event:emit is granted only to labels matching "quick*".
ts::PermissionList sample_list() {
  const std::vector<std::string> all{"main", "quickadd", "shortcuts", "themes"};
  return {{"windows", "window:show", all},
          {"windows", "window:hide", all},
          {"webview", "window:create", {"main"}},
          {"events", "event:emit", {"quick*"}}};
}

struct PermissionCase {
  const char* label;
  const char* origin;
  const char* op;
  bool allowed;
};

void PrintTo(const PermissionCase& c, std::ostream* out) {
  *out << c.op << " from " << c.label << " at \"" << c.origin << '"';
}

class Permissions : public testing::TestWithParam<PermissionCase> {};

TEST_P(Permissions, FollowTheListLabelAndOrigin) {
  const auto& c = GetParam();
  EXPECT_EQ(ts::permitted(sample_list(), c.label, c.origin, c.op), c.allowed)
      << c.label << " " << c.origin << " " << c.op;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Permissions,
    testing::Values(PermissionCase{"main", "tasklark://localhost", "window:show", true},
                    PermissionCase{"themes", "tasklark://localhost", "window:show", true},
                    PermissionCase{"quickadd", "tasklark://localhost", "window:hide", true},
                    PermissionCase{"main", "tasklark://localhost", "window:set_title", false},
                    PermissionCase{"other", "tasklark://localhost", "window:show", false},
                    PermissionCase{"themes", "tasklark://localhost", "window:create", false},
                    PermissionCase{"quickadd", "tasklark://localhost", "event:emit", true},
                    PermissionCase{"main", "tasklark://localhost", "event:emit", false},
                    PermissionCase{"main", "https://example.com", "window:show", false},
                    PermissionCase{"main", "tasklark://evil", "window:show", false},
                    PermissionCase{"main", "", "window:show", false}),
    [](const testing::TestParamInfo<PermissionCase>& info) {
      const PermissionCase& c = info.param;
      // The name is built from label, op and origin, with "none" for an empty origin, and every
      // other character becomes '_'; e.g. main_window_show_at_tasklark___localhost.
      std::string name =
          std::string(c.label) + "_" + c.op + "_at_" + (*c.origin ? c.origin : "none");
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The whole label must match, so "main" rejects "mainx". "*" matches even the empty label, and
// several stars may each take any run.
TEST(LabelPatterns, StarMatchesAnyRun) {
  EXPECT_TRUE(ts::label_matches("*", ""));
  EXPECT_TRUE(ts::label_matches("q*d", "quickadd"));
  EXPECT_TRUE(ts::label_matches("*add", "quickadd"));
  EXPECT_FALSE(ts::label_matches("q*x", "quickadd"));
  EXPECT_FALSE(ts::label_matches("main", "mainx"));
  EXPECT_TRUE(ts::label_matches("a*b*c", "aXbYbZc"));
}

TEST(Origins, SchemeAndHostOnly) {
  // Scheme and host come out lowercased, user info is dropped and the port is kept.
  EXPECT_EQ(ts::origin_of("tasklark://localhost/index.html?x#y"), "tasklark://localhost");
  EXPECT_EQ(ts::origin_of("TASKLARK://LocalHost"), "tasklark://localhost");
  EXPECT_EQ(ts::origin_of("https://user@tasklark.example:8443/a"), "https://tasklark.example:8443");
  EXPECT_FALSE(ts::origin_of("about:blank"));
  // A host that only starts with localhost, or a second scheme nested in the address, is not the
  // app's own origin.
  EXPECT_FALSE(ts::is_own_origin("tasklark://localhost.evil.com/"));
  EXPECT_FALSE(ts::is_own_origin("https://tasklark://localhost"));
}

TEST(PageUrls, OnlyOwnContent) {
  EXPECT_EQ(*ts::page_url("index.html"), "tasklark://localhost/index.html");
  EXPECT_EQ(*ts::page_url("/index.html?label=x"), "tasklark://localhost/index.html?label=x");
  EXPECT_EQ(*ts::page_url("tasklark://localhost/a"), "tasklark://localhost/a");
  for (const char* foreign : {"https://example.com/", "//example.com/x", "javascript:alert(1)",
                              "file:///etc/passwd", "data:text/html,x"})
    EXPECT_FALSE(ts::page_url(foreign)) << foreign;
}

TEST(Scripts, BootAndDispatchAreSafeJavaScript) {
  EXPECT_EQ(ts::boot_script("main"),
            "window.__TASKLARK_NATIVE__ = {label: \"main\", queue: [], dispatch(e) { "
            "this.queue.push(e); }};");
  // Boot values come as data, whatever they hold; an empty set adds nothing.
  EXPECT_EQ(ts::boot_script("main", nlohmann::json::object()), ts::boot_script("main"));
  // Boot values are written as JSON after the label, with the quote escaped.
  EXPECT_EQ(ts::boot_script("main", {{"syncServerBase", "https://x/\"</script>"}}),
            "window.__TASKLARK_NATIVE__ = {label: \"main\", values: "
            "{\"syncServerBase\":\"https://x/\\\"</script>\"}, queue: [], dispatch(e) { "
            "this.queue.push(e); }};");
  // The payload is embedded as JSON, and the script ends with ";void 0" so evaluating it yields
  // undefined.
  const std::string script =
      ts::dispatch_script("quick-add", {{"text", "a\"</script>"}}, "quickadd");
  EXPECT_NE(script.find(R"("payload":{"text":"a\"</script>"})"), std::string::npos);
  EXPECT_TRUE(script.ends_with(";void 0"));
  // Broken UTF-8 from a page must not throw.
  EXPECT_NO_THROW(ts::dispatch_script("x", std::string("\xff\xfe"), ""));
}

TEST(Replies, OkAndErr) {
  EXPECT_EQ(ts::reply_ok(nullptr), R"({"ok":null})");
  EXPECT_EQ(ts::reply_ok({{"a", 1}}), R"({"ok":{"a":1}})");
  EXPECT_EQ(ts::reply_err("no"), R"({"err":"no"})");
}

// camelCase keys map onto the snake_case fields; a width of the wrong type, a negative width, or a
// missing label is refused.
TEST(WindowOptions, CamelCaseKeysAndTypes) {
  auto settings = ts::window_settings_from_json({{"label", "themes"},
                                                 {"url", "index.html"},
                                                 {"width", 420},
                                                 {"minHeight", 30},
                                                 {"visible", false},
                                                 {"skipTaskbar", true},
                                                 {"parent", "main"},
                                                 {"center", true}});
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->label, "themes");
  EXPECT_EQ(settings->width, 420);
  EXPECT_EQ(settings->min_height, 30);
  EXPECT_FALSE(settings->visible);
  EXPECT_TRUE(settings->skip_taskbar);
  EXPECT_EQ(settings->parent, "main");
  EXPECT_FALSE(ts::window_settings_from_json({{"label", "x"}, {"url", "a"}, {"width", "big"}}));
  EXPECT_FALSE(ts::window_settings_from_json({{"label", "x"}, {"url", "a"}, {"width", -1}}));
  EXPECT_FALSE(ts::window_settings_from_json({{"url", "a"}}));
}

TEST(PopupItems, NestedWireEntries) {
  // Submenus nest their own items. A check entry lacking enabled and checked is refused, and so is
  // an unknown kind.
  auto items = ts::popup_items_from_json(nlohmann::json::parse(R"([
    {"kind":"item","id":"0","text":"Copy","enabled":true},
    {"kind":"separator"},
    {"kind":"submenu","text":"Priority","enabled":true,"items":[
      {"kind":"check","id":"2.0","text":"High","enabled":false,"checked":true}]}])"));
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[2].items.at(0).id, "2.0");
  EXPECT_TRUE((*items)[2].items.at(0).checked);
  EXPECT_FALSE((*items)[2].items.at(0).enabled);
  EXPECT_FALSE(ts::popup_items_from_json(
      nlohmann::json::parse(R"([{"kind":"check","id":"1","text":"x"}])")));
  EXPECT_FALSE(ts::popup_items_from_json(nlohmann::json::parse(R"([{"kind":"radio"}])")));
}

TEST(PopupAnchor, RectangleOfThePageOrThePointer) {
  // null means no anchor and is answered with an empty optional, not an error. Coordinates round
  // to the nearest pixel: 8.4 becomes 8 and 120.6 becomes 121.
  EXPECT_EQ(ts::popup_anchor_from_json(nullptr).value(), std::nullopt);
  auto at = ts::popup_anchor_from_json({{"x", 8.4}, {"y", 120.6}, {"width", 384}, {"height", 42}});
  ASSERT_TRUE(at && *at) << (at ? "" : at.error());
  EXPECT_EQ(((*at)->x), 8);
  EXPECT_EQ(((*at)->y), 121);
  EXPECT_EQ(((*at)->width), 384);
  EXPECT_EQ(((*at)->height), 42);
  // One step past each limit: a side of -1, a place a million and one pixels away, no number.
  EXPECT_FALSE(ts::popup_anchor_from_json({{"x", 0}, {"y", 0}, {"width", -1}, {"height", 4}}));
  EXPECT_FALSE(ts::popup_anchor_from_json({{"x", 1e6 + 1}, {"y", 0}, {"width", 1}, {"height", 4}}));
  EXPECT_FALSE(ts::popup_anchor_from_json({{"x", 0}, {"y", 0}, {"width", 1}}));
  EXPECT_FALSE(ts::popup_anchor_from_json({{"x", "0"}, {"y", 0}, {"width", 1}, {"height", 4}}));
  // An array is refused even with four numbers; the anchor must be an object.
  EXPECT_FALSE(ts::popup_anchor_from_json(nlohmann::json::array({0, 0, 1, 4})));
}

// "$HOME" expands to the second argument. A path using "..", a sibling such as /home/user2 that
// shares the prefix, and a relative path are refused. Outside the scope, only the exact picked
// path is allowed.
TEST(FileScope, HomeTreeAndPickedPaths) {
  const std::vector<std::string> scope{"$HOME", "$HOME/**"};
  const std::vector<std::string> picked{"/tmp/export.json"};
  EXPECT_TRUE(ts::path_allowed(scope, "/home/u", picked, "/home/u/a.json"));
  EXPECT_TRUE(ts::path_allowed(scope, "/home/u", picked, "/home/u/d/e/a.json"));
  EXPECT_TRUE(ts::path_allowed(scope, "/home/u", picked, "/tmp/export.json"));
  EXPECT_FALSE(ts::path_allowed(scope, "/home/u", picked, "/tmp/other.json"));
  EXPECT_FALSE(ts::path_allowed(scope, "/home/u", picked, "/home/u/../v/a.json"));
  EXPECT_FALSE(ts::path_allowed(scope, "/home/u", picked, "/home/user2/a.json"));
  EXPECT_FALSE(ts::path_allowed(scope, "/home/u", picked, "a.json"));
}

}  // namespace
