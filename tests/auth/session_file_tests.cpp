/*
 * Checks the session file, which seals the refresh token through a protector over a key store,
 * writes the file owner-only, and on load gives the session back or std::nullopt (read as signed
 * out). Unreadable content, a token sealed under another key, or no key at all all load as
 * std::nullopt and leave the file as it was. Saving std::nullopt deletes the file. The last two
 * tests check the data-folder path taken from the environment and the sealing protector on its
 * own.
 */
#include "tasklark/auth/session_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "auth_support.hpp"
#include "tasklark/auth/records.hpp"

namespace tasklark::auth {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const Session kSession{"tenant", "client", "api://x/.default", "refresh-secret",
                       Account{"oid-1", "Zoë", "zoe@example.com"}};

class SessionFileTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder_.path() / "data" / "com.velmora.tasklark" / "auth.json"; }
  SessionFile session_file() const {
    // Each call makes a new MemoryKeys, yet loads after a save still expect the token back, so
    // these tests rely on every default MemoryKeys sealing under the same key.
    return SessionFile(sealing_protector(std::make_shared<MemoryKeys>()), file().string());
  }
  // Plants raw bytes without sealing, so tests can put clear or broken content where load will
  // look; binary mode keeps bytes such as "\xff" as they are.
  void write(const std::string& bytes) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  TempFolder folder_;
};

TEST_F(SessionFileTest, SavesOwnerOnlyWithTheTokenSealedAndReadsItBack) {
  ASSERT_TRUE(session_file().save(kSession).ok());
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_EQ(mode_of(file().parent_path()), 0700u);
  const std::string bytes = read_file(file());
  // The clear token must appear nowhere in the file, not even inside other fields.
  EXPECT_EQ(bytes.find("refresh-secret"), std::string::npos) << bytes;
  auto stored = read_session(bytes);
  ASSERT_TRUE(stored.ok());
  EXPECT_TRUE(stored->refresh_token.starts_with(kSealedPrefix));
  // Putting the clear token back before comparing shows that every field other than the token is
  // stored as given.
  Session without_token = *stored;
  without_token.refresh_token = kSession.refresh_token;
  EXPECT_EQ(without_token, kSession) << "everything but the token is stored as given";
  EXPECT_EQ(session_file().load(), kSession);
}

TEST_F(SessionFileTest, ATokenInTheClearReadsAsItself) {
  // session_to_json gives the token unsealed; load passes an unprefixed token through unchanged,
  // as the Sealing test also shows.
  write(session_to_json(kSession));
  EXPECT_EQ(session_file().load(), kSession);
}

TEST_F(SessionFileTest, UnreadableContentMeansSignedOutAndStaysOnDisk) {
  const std::string good = session_to_json(kSession);
  // Cases: trailing text after valid JSON, a session with no account, a duplicated key, an empty
  // file, and a byte that is not valid UTF-8; each must read as signed out.
  for (
      const std::string& bytes : std::vector<std::string>{
          good + "x",
          R"({"tenant_id":"t","client_id":"c","scope":"s","refresh_token":"r"})",
          R"({"tenant_id":"t","tenant_id":"t","client_id":"c","scope":"s","refresh_token":"r","account":{"id":"o","name":"n","username":"u"}})",
          "",
          "\xff",
      }) {
    write(bytes);
    EXPECT_EQ(session_file().load(), std::nullopt) << bytes;
    // Load never rewrites or removes a file it cannot read.
    EXPECT_EQ(read_file(file()), bytes) << "left untouched";
  }
  // Drops the final brace and closes again after an unknown key: unknown keys are accepted while a
  // duplicated key is not.
  write(good.substr(0, good.size() - 1) + R"(,"later":{"x":[1]}})");
  EXPECT_EQ(session_file().load(), kSession) << "an extra key reads normally";
}

TEST_F(SessionFileTest, ATokenSealedWithAnotherKeyMeansSignedOut) {
  ASSERT_TRUE(session_file().save(kSession).ok());
  // A key of 32 'z' bytes differs from the default key, so opening the seal fails, and load
  // reports signed out rather than an error.
  const SessionFile other(sealing_protector(std::make_shared<MemoryKeys>(std::string(32, 'z'))),
                          file().string());
  EXPECT_EQ(other.load(), std::nullopt);
  const SessionFile no_key(sealing_protector(std::make_shared<NoKeys>()), file().string());
  EXPECT_EQ(no_key.load(), std::nullopt);
}

TEST_F(SessionFileTest, WithoutProtectionNothingIsWritten) {
  const SessionFile refused(sealing_protector(std::make_shared<NoKeys>()), file().string());
  auto saved = refused.save(kSession);
  ASSERT_FALSE(saved.ok());
  // The key store's error text reaches the caller of save unchanged, and no file is created
  // instead of writing the token in the clear.
  EXPECT_EQ(saved.error(), "no keyring here");
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SessionFileTest, DeletingAMissingFileIsSuccessAndOtherFailuresAreTold) {
  // Deleting when no file exists yet counts as success.
  EXPECT_TRUE(session_file().save(std::nullopt).ok());
  ASSERT_TRUE(session_file().save(kSession).ok());
  EXPECT_TRUE(session_file().save(std::nullopt).ok());
  EXPECT_FALSE(fs::exists(file()));

  // A file where the folder belongs: neither a write nor a deletion can succeed.
  std::ofstream(folder_.path() / "blocked") << "";
  // A regular file named "blocked" stands where a folder must be, so creating the folder or
  // removing a file under it fails with the system's message.
  const SessionFile blocked(sealing_protector(std::make_shared<MemoryKeys>()),
                            (folder_.path() / "blocked" / "auth.json").string());
  auto saved = blocked.save(kSession);
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("Not a directory"), std::string::npos) << saved.error();
  auto deleted = blocked.save(std::nullopt);
  ASSERT_FALSE(deleted.ok());
  EXPECT_NE(deleted.error().find("Not a directory"), std::string::npos) << deleted.error();
}

TEST(AuthFilePath, FollowsTheDataFolderOfTheUser) {
  // Keeps the caller's value so it can be restored at the end; other tests in the same process
  // read this variable.
  const char* old_data = std::getenv("XDG_DATA_HOME");
  const std::string saved = old_data ? old_data : "";
  ::setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ(*auth_file_path(), "/x/data/com.velmora.tasklark/auth.json");
  ::setenv("XDG_DATA_HOME", "relative", 1);
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(*auth_file_path(), home + "/.local/share/com.velmora.tasklark/auth.json");
  if (old_data) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST(Sealing, RoundTripsAndTellsSealedFromClear) {
  auto protector = sealing_protector(std::make_shared<MemoryKeys>());
  auto sealed = protector->protect("token ü");
  ASSERT_TRUE(sealed.ok());
  EXPECT_TRUE(sealed->starts_with(kSealedPrefix));
  // Two seals of the same text differ, so each seal must draw fresh randomness.
  EXPECT_NE(*sealed, *protector->protect("token ü")) << "a fresh nonce each time";
  EXPECT_EQ(*protector->unprotect(*sealed), "token ü");
  EXPECT_EQ(*protector->unprotect("0.AXYA-clear"), "0.AXYA-clear");
  std::string tampered = *sealed;
  // Flipping the low bit of one character near the end must make unprotect fail rather than return
  // altered text.
  tampered[tampered.size() - 3] ^= 1;
  EXPECT_FALSE(protector->unprotect(tampered).ok());
  // A sealed prefix followed by text that cannot be decoded also fails instead of passing through
  // as a clear token.
  EXPECT_FALSE(protector->unprotect(std::string(kSealedPrefix) + "!!").ok());
}

}  // namespace
}  // namespace tasklark::auth
