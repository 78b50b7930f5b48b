// The refresh token sealed with a key in a real Secret Service. secret_service.sh runs the round
// trip under a private D-Bus with gnome-keyring unlocked, and the refusals: no bus at all, a daemon
// without a login keyring, the login keyring locked.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "auth_support.hpp"
#include "tasklark/auth/records.hpp"
#include "tasklark/auth/session_file.hpp"

namespace tasklark::auth {
namespace {

using namespace testing_support;

const Session kSession{"t", "c", "s", "the-refresh-token", Account{"o", "n", "u"}};

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST(SecretService, SealsWithAKeyKeptInTheKeyringAndReadsItBack) {
  TempFolder folder;
  const auto file = folder.path() / "app" / "auth.json";
  const SessionFile session_file(platform_protector(), file.string());
  auto saved = session_file.save(kSession);
  ASSERT_TRUE(saved.ok()) << saved.error();
  const std::string bytes = read_file(file);
  EXPECT_EQ(bytes.find(kSession.refresh_token), std::string::npos) << bytes;
  EXPECT_TRUE(read_session(bytes)->refresh_token.starts_with(kSealedPrefix));
  EXPECT_FALSE(run("secret-tool lookup purpose refresh-token").empty())
      << "the key is in the keyring";
  EXPECT_EQ(session_file.load(), kSession);

  // Another run of the program finds the same key.
  const SessionFile again(sealing_protector(secret_service_key_store()), file.string());
  EXPECT_EQ(again.load(), kSession);
  ASSERT_EQ(std::system("secret-tool clear purpose refresh-token"), 0);
  EXPECT_EQ(SessionFile(platform_protector(), file.string()).load(), std::nullopt)
      << "without its key the file reads as signed out";
}

// Each way the key store can fail is told before the browser opens, with what to do about it;
// the token is never written in the clear.
void expect_refusal(const std::vector<std::string>& says, const std::string& never) {
  TempFolder folder;
  const auto file = folder.path() / "auth.json";
  const SessionFile session_file(platform_protector(), file.string());
  auto ready = session_file.ready();
  ASSERT_FALSE(ready.ok());
  for (const auto& part : says)
    EXPECT_NE(ready.error().find(part), std::string::npos) << ready.error();
  EXPECT_EQ(ready.error().find(never), std::string::npos) << ready.error();
  auto saved = session_file.save(kSession);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), ready.error());
  EXPECT_FALSE(std::filesystem::exists(file)) << "the token is never written in the clear";
}

TEST(SecretService, WithoutOneSavingRefusesAndSaysWhatToDo) {
  expect_refusal({"Can't keep the sign-in safely: no Secret Service answers (",
                  "Install gnome-keyring (or another Secret Service)"},
                 "login keyring");
}

TEST(SecretService, WithoutALoginKeyringSayToCreateOne) {
  expect_refusal({"the Secret Service has no login keyring (", "Create a login keyring"}, "answer");
}

TEST(SecretService, WithTheLoginKeyringLockedSayToUnlockIt) {
  expect_refusal({"the login keyring is locked", "Unlock it"}, "answer");
}

}  // namespace
}  // namespace tasklark::auth
