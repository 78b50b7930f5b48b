/*
 * Checks the generated manifest data against fixed expectations: the application context with its
 * single main window, its assets and its permission count. It checks the permitted operations per
 * facility, their spelling against the page's own transport source, and the windows each
 * permission admits. It also checks the updater's endpoint and its signature public key, which is
 * base64-decoded twice to reach the key id.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tasklark/manifest/context.hpp"
#include "tasklark/manifest/permissions.hpp"
#include "tasklark/manifest/update_settings.hpp"

namespace {

using namespace tasklark::manifest;

TEST(Manifest, MainWindowIsHiddenFramelessTransparentAndOnTop) {
  const auto context = generated_context();
  EXPECT_EQ(context.product_name, "tasklark");
  EXPECT_EQ(context.version, "0.83.0");
  EXPECT_EQ(context.identifier, "com.velmora.tasklark");
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& main = context.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "tasklark");
  EXPECT_EQ(main.width, 400);
  EXPECT_EQ(main.height, 500);
  EXPECT_EQ(main.min_width, 80);
  EXPECT_EQ(main.min_height, 30);
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.transparent);
  EXPECT_FALSE(main.shadow);
  EXPECT_TRUE(main.always_on_top);
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.skip_taskbar);
  EXPECT_FALSE(main.center);
  EXPECT_EQ(context.fs_scope, (std::vector<std::string>{"$HOME", "$HOME/**"}));
  ASSERT_TRUE(context.default_icon.has_value());
  EXPECT_EQ(context.default_icon->width, 32u);
  // The stylesheet, the page and its entry script, then the script's chunks; the in-page stand-in
  // of the shell is not among them.
  ASSERT_GE(context.assets.size(), 3u);
  // The asset order is fixed: the stylesheet, then the page, then the scripts.
  EXPECT_TRUE(context.assets[0].path.ends_with(".css")) << context.assets[0].path;
  EXPECT_EQ(context.assets[1].path, "/index.html");
  for (std::size_t i = 2; i < context.assets.size(); ++i) {
    const auto path = context.assets[i].path;
    EXPECT_TRUE(path.starts_with("/assets/") && path.ends_with(".js")) << path;
    EXPECT_EQ(path.find("standIn"), std::string_view::npos) << path;
  }
  // The per-facility counts in the next test add up to the same 115.
  EXPECT_EQ(context.permissions.size(), 115u);
}

TEST(Permissions, ListEveryFacilityWithItsNumberOfOperations) {
  std::map<std::string, int> per_facility;
  std::set<std::string> names;
  for (const auto& op : PERMITTED_OPERATIONS) {
    ++per_facility[std::string(op.facility)];
    // insert's second member is false for a repeat, so each operation name appears only once
    // across all facilities.
    EXPECT_TRUE(names.insert(std::string(op.operation)).second) << "twice: " << op.operation;
    // Two runs of lower-case letters and underscores joined by one colon.
    EXPECT_TRUE(std::regex_match(std::string(op.operation), std::regex("[a-z_]+:[a-z_]+")))
        << op.operation;
  }
  const std::map<std::string, int> expected{
      {"app", 8},     {"autostart", 3}, {"clipboard", 2},       {"dialog", 1},
      {"event", 4},   {"fs", 1},        {"global_shortcut", 2}, {"image", 5},
      {"menu", 22},   {"path", 8},      {"resources", 1},       {"tray", 12},
      {"process", 1}, {"updater", 4},   {"webview", 5},         {"window", 36}};
  EXPECT_EQ(per_facility, expected);
}

TEST(Permissions, SpellEveryOperationThePageSendsAsItSendsIt) {
  std::ifstream source(TASKLARK_PAGE_TRANSPORT);
  ASSERT_TRUE(source) << TASKLARK_PAGE_TRANSPORT;
  std::stringstream text;
  text << source.rdbuf();
  const std::string body = text.str();
  const auto start = body.find("export type ShellOp");
  const auto end = body.find(";\n", start);
  ASSERT_NE(start, std::string::npos);
  // The union runs from the "export type ShellOp" declaration to the first semicolon that ends a
  // line after it; every double-quoted string inside counts as an operation the page sends.
  const std::string union_text = body.substr(start, end - start);

  std::set<std::string> listed;
  for (const auto& op : PERMITTED_OPERATIONS) listed.insert(std::string(op.operation));
  const std::regex quoted("\"([^\"]+)\"");
  int sent = 0;
  for (std::sregex_iterator it(union_text.begin(), union_text.end(), quoted), done; it != done;
       ++it) {
    const std::string op = (*it)[1];
    ++sent;
    // Host commands travel as "command" and are open to every window, outside the list.
    if (op == "command") {
      EXPECT_FALSE(listed.contains(op));
      continue;
    }
    EXPECT_TRUE(listed.contains(op)) << op << " is sent by the page but not listed";
  }
  // More than 20 quoted names guards against a union found but cut short.
  EXPECT_GT(sent, 20);
}

TEST(Permissions, AllowEachOperationToTheFourWindows) {
  for (const auto& entry : permission_list()) {
    // Each entry admits exactly these four windows, in this order.
    EXPECT_EQ(entry.windows, (std::vector<std::string>{"main", "quickadd", "shortcuts", "themes"}));
  }
}

// Decodes standard base64 by shifting six bits per character into an accumulator and emitting a
// byte whenever eight or more bits are pending, so four characters give three bytes. Decoding
// stops at the first '=', and any other character outside the alphabet, a newline included,
// throws.
std::string base64_decode(std::string_view text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    const auto v = alphabet.find(c);
    if (v == std::string::npos) throw std::runtime_error("not base64");
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // The byte is the eight bits just above the count still pending.
      out.push_back(static_cast<char>((bits >> count) & 0xff));
    }
  }
  return out;
}

TEST(UpdateSettings, OneHttpsEndpointAndAMinisignPublicKey) {
  const auto settings = update_settings();
  ASSERT_EQ(settings.endpoints.size(), 1u);
  EXPECT_TRUE(settings.endpoints[0].starts_with("https://"));
  // Neither a plain nor a percent-encoded template marker may remain in the endpoint.
  for (const char* placeholder : {"{{", "%7B%7B"}) {
    EXPECT_EQ(settings.endpoints[0].find(placeholder), std::string::npos);
  }

  ASSERT_EQ(settings.public_key.size(), 152u);
  // The decoded key is a two-line text file.
  const std::string file = base64_decode(settings.public_key);
  const auto comment_end = file.find('\n');
  ASSERT_NE(comment_end, std::string::npos);
  const std::string comment = file.substr(0, comment_end);
  // The second line, without the final byte, which must be its newline.
  const std::string key_line = file.substr(comment_end + 1, file.size() - comment_end - 2);
  EXPECT_TRUE(file.ends_with("\n"));
  EXPECT_TRUE(comment.starts_with("untrusted comment: "));
  const std::string key = base64_decode(key_line);
  // 42 bytes, the first two reading "Ed".
  ASSERT_EQ(key.size(), 42u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
  // The comment names the key id as minisign prints it: little-endian, upper-case hex.
  std::string id_hex;
  // Bytes 2 to 9 are read from last to first, giving 16 hex digits that must close the comment
  // line.
  for (int i = 9; i >= 2; --i) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(key[i]));
    id_hex += buf;
  }
  EXPECT_TRUE(comment.ends_with(id_hex)) << comment;
}

}  // namespace
