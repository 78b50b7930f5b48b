// The sign-in commands through the bridge, with the stored session in a data folder of the test's
// own. The token requests and the browser are the sign-in library's tests and the end-to-end one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "host_fixture.hpp"
#include "tasklark/auth/records.hpp"
#include "tasklark/host/auth_commands.hpp"
#include "tasklark/host/states.hpp"

namespace tasklark::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::err;
using testing_support::HostTest;
using testing_support::ok;

class AuthCommandTest : public HostTest {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tasklark-host-auth-XXXXXX").string();
    data_ = ::mkdtemp(pattern.data());
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_data_ = old;
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
  }
  void TearDown() override {
    if (old_data_) {
      ::setenv("XDG_DATA_HOME", old_data_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(data_);
  }
  fs::path file() const { return data_ / "com.velmora.tasklark" / "auth.json"; }
  void store(const std::string& bytes) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  // The services of the program, but a transport that counts what it would send.
  void start_counting_requests() {
    build();
    auth::AuthServices services = default_auth_services();
    services.transport = [this](const net::Request&) -> net::Outcome {
      ++requests_;
      return net::Failure{net::FailureKind::Unsendable, "offline"};
    };
    app().manage<AuthServicesState>(AuthServicesState{std::move(services)});
    ASSERT_TRUE(fake().start().ok());
  }

  fs::path data_;
  std::optional<std::string> old_data_;
  std::atomic<int> requests_{0};
};

const auth::Session kStored{"tenant", "client", "scope", "clear-refresh-token",
                            auth::Account{"oid", "Zoë", "zoe@example.com"}};

TEST_F(AuthCommandTest, SignedOutAnswersNullAndSigninRequired) {
  start_counting_requests();
  EXPECT_EQ(command("auth_account"), ok(nullptr));
  EXPECT_EQ(command("auth_token"), err("signin_required"));
  EXPECT_EQ(command("auth_sign_out"), ok(nullptr));
  EXPECT_EQ(requests_, 0);
}

TEST_F(AuthCommandTest, AStoredSessionIsReadAtStartAndForgottenOnSignOut) {
  store(auth::session_to_json(kStored));
  start_counting_requests();
  EXPECT_EQ(command("auth_account"),
            ok(json{{"id", "oid"}, {"name", "Zoë"}, {"username", "zoe@example.com"}}));
  EXPECT_EQ(command("auth_token"), err("network: offline")) << "no token yet: a refresh is tried";
  EXPECT_EQ(requests_, 1);
  EXPECT_EQ(command("auth_sign_out"), ok(nullptr));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(command("auth_account"), ok(nullptr));
}

TEST_F(AuthCommandTest, AnUnreadableFileMeansSignedOutAndStays) {
  store(auth::session_to_json(kStored) + "trailing");
  start_counting_requests();
  EXPECT_EQ(command("auth_account"), ok(nullptr));
  EXPECT_TRUE(fs::exists(file()));
}

TEST_F(AuthCommandTest, SignInRefusesATenantThatIsNotOnePathSegment) {
  start_counting_requests();
  const json answer =
      command("auth_sign_in", {{"tenantId", "common/../x"}, {"clientId", "c"}, {"scope", "s"}});
  ASSERT_TRUE(answer.contains("err")) << answer.dump();
  EXPECT_NE(answer["err"].get<std::string>().find("tenant"), std::string::npos);
  EXPECT_TRUE(fake().calls("window:set_focus").empty());
}

}  // namespace
}  // namespace tasklark::host
