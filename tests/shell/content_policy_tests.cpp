/*
 * Checks the content policy text built from the boot values: scripts may come only from the
 * program itself, plugins are barred, and connections may reach the program plus the sync server's
 * origin over https and wss, but only when the given base is a usable https address.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <tasklark/shell/content_policy.hpp>

namespace ts = tasklark::shell;

namespace {

// Cuts out the connect-src directive up to, but not including, its closing ';'.
std::string connect_sources(const nlohmann::json& boot_values) {
  const std::string policy = ts::content_policy(boot_values);
  const auto start = policy.find("connect-src ");
  EXPECT_NE(start, std::string::npos) << policy;
  const auto end = policy.find(';', start);
  return policy.substr(start, end - start);
}

}  // namespace

TEST(ContentPolicy, ScriptsOnlyFromTheProgramsOwnContent) {
  // An empty object gives no sync server, so only the script and object rules are checked.
  const std::string policy = ts::content_policy(nlohmann::json::object());
  EXPECT_NE(policy.find("script-src 'self';"), std::string::npos) << policy;
  EXPECT_NE(policy.find("object-src 'none'"), std::string::npos) << policy;
}

TEST(ContentPolicy, ConnectionsGoOnlyToTheProgramAndTheSyncServersOrigin) {
  struct Case {
    nlohmann::json boot_values;
    std::string expected;
  };
  // The first case shows path, query and fragment dropped while scheme, host and port stay, with
  // the wss origin mirroring the https one.
  const Case cases[] = {
      {{{"syncServerBase", "https://sync.example.org:8443/base/path?x#y"}},
       "connect-src 'self' https://sync.example.org:8443 wss://sync.example.org:8443"},
      {{{"syncServerBase", "https://127.0.0.1:4000"}},
       "connect-src 'self' https://127.0.0.1:4000 wss://127.0.0.1:4000"},
      // Not an https address: nothing beyond the program itself.
      {{{"syncServerBase", "http://sync.example.org"}}, "connect-src 'self'"},
      {{{"syncServerBase", "https://"}}, "connect-src 'self'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(connect_sources(c.boot_values), c.expected) << c.boot_values;
}
