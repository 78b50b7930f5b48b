// The sign-in commands through the bridge, with the stored session in a data folder of the test's
// own. The token requests and the browser are the sign-in library's tests and the end-to-end one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "../auth/auth_support.hpp"
#include "host_fixture.hpp"
#include "tasklark/auth/records.hpp"
#include "tasklark/host/auth_commands.hpp"
#include "tasklark/host/states.hpp"
#include "tasklark/net/base64url.hpp"

namespace tasklark::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::err;
using testing_support::HostTest;
using testing_support::ok;

// Each test gets its own data home through data_, so the session file lives at
// app_folder()/auth.json and tests can plant or inspect it directly.
class AuthCommandTest : public HostTest {
 protected:
  fs::path file() const { return data_.app_folder() / "auth.json"; }
  // Writes raw bytes rather than going through the session store, so a test can plant content the
  // store cannot read. The folder is created first because a fresh data home has no app folder
  // yet.
  void store(const std::string& bytes) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  // The services of the program, but a transport that counts what it would send.
  void start_counting_requests() {
    // The services are replaced after build() and before start(). Whatever the host does at start,
    // such as reading a stored session, therefore already sees the counting transport.
    build();
    auth::AuthServices services = default_auth_services();
    // Every request fails as Unsendable with "offline", which the commands answer as "network:
    // offline". Nothing is ever sent, and each attempt raises requests_.
    services.transport = [this](const net::Request&) -> net::Outcome {
      ++requests_;
      return net::Failure{net::FailureKind::Unsendable, "offline"};
    };
    app().manage<AuthServicesState>(AuthServicesState{std::move(services)});
    ASSERT_TRUE(fake().start().ok());
  }

  testing_support::TemporaryDataHome data_;
  // Atomic so the count stays exact if the transport is called on a thread other than the test's.
  std::atomic<int> requests_{0};
};

// Planted through session_to_json() and store(); auth_account must give back the account fields of
// this session.
const auth::Session kStored{"tenant", "client", "scope", "clear-refresh-token",
                            auth::Account{"oid", "Zoë", "zoe@example.com"}};

// With no stored session, none of the three commands sends a request, and signing out still
// answers null.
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
  // The stored session has a refresh token but no access token, so asking for a token tries
  // exactly one refresh, and the counting transport fails it.
  EXPECT_EQ(command("auth_token"), err("network: offline")) << "no token yet: a refresh is tried";
  EXPECT_EQ(requests_, 1);
  EXPECT_EQ(command("auth_sign_out"), ok(nullptr));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(command("auth_account"), ok(nullptr));
}

TEST_F(AuthCommandTest, AnUnreadableFileMeansSignedOutAndStays) {
  // Text after the JSON makes the file unreadable. The host then counts as signed out but does not
  // delete the file.
  store(auth::session_to_json(kStored) + "trailing");
  start_counting_requests();
  EXPECT_EQ(command("auth_account"), ok(nullptr));
  EXPECT_TRUE(fs::exists(file()));
}

TEST_F(AuthCommandTest, SignInRefusesATenantThatIsNotOnePathSegment) {
  start_counting_requests();
  // "common/../x" holds slashes, so it is more than one path segment. It is refused before any
  // window is brought forward.
  const json answer =
      command("auth_sign_in", {{"tenantId", "common/../x"}, {"clientId", "c"}, {"scope", "s"}});
  ASSERT_TRUE(answer.contains("err")) << answer.dump();
  EXPECT_NE(answer["err"].get<std::string>().find("tenant"), std::string::npos);
  EXPECT_TRUE(fake().calls("window:set_focus").empty());
}

// The first queued task blocks until release is set, and nine more are queued behind it. The
// spawned task still running shows the waiting commands do not each occupy a worker. Once
// released, the order must be exactly 0 to 9.
TEST_F(AuthCommandTest, QueuedCommandsWaitInOrderWithoutHoldingWorkers) {
  build_and_start();
  AuthCommandQueue& queue = *app().try_state<AuthCommandQueue>();
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false, other_ran = false;
  std::vector<int> order;
  queue.post(app(), [&] {
    std::unique_lock guard(mutex);
    changed.wait(guard, [&] { return release; });
    order.push_back(0);
  });
  for (int i = 1; i < 10; ++i) {
    queue.post(app(), [&, i] {
      std::lock_guard guard(mutex);
      order.push_back(i);
      changed.notify_all();
    });
  }
  // Ten commands wait for the first one; another task still finds a free worker.
  app().spawn([&] {
    std::lock_guard guard(mutex);
    other_ran = true;
    changed.notify_all();
  });
  std::unique_lock guard(mutex);
  changed.wait(guard, [&] { return other_ran; });
  EXPECT_TRUE(order.empty());
  release = true;
  changed.notify_all();
  // Each later task notifies under the mutex, so this wait wakes until all ten have run.
  changed.wait(guard, [&] { return order.size() == 10; });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A browser that reads the page it was given and goes straight back to the redirect address with a
// code and the state the page forwarded it to.
std::thread come_back(const std::string& page_address, std::string& page) {
  // Reads redirect_uri and state from the query of the forwarded address. The port is the text
  // after the last ':' in the redirect, and stoi stops at the first non-digit, so a trailing '/'
  // is ignored.
  const std::string address = auth::testing_support::forwarded_address(page_address);
  const auth::Pairs query = net::form_parse(address.substr(address.find('?') + 1));
  const std::string redirect = *auth::query_param(query, "redirect_uri");
  const std::string state = *auth::query_param(query, "state");
  const int port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
  // page is captured by reference, so the caller must keep it alive and join the thread before
  // reading it; the sign-in test joins first.
  return std::thread([port, state, &page] {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      // The code is fixed, and the state is the one forwarded, so the sign-in's own state check
      // passes.
      const std::string request = "GET /?code=the-code&state=" + state + " HTTP/1.1\r\n\r\n";
      (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      char buffer[1024];
      // Reads until the peer closes or fails, so page ends up holding the whole response.
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) page.append(buffer, n);
    }
    ::close(fd);
  });
}

// The scripted transport answers one token request. The id_token's middle part is the base64url of
// the claims, and oid, name and preferred_username become the account's id, name and username.
TEST_F(AuthCommandTest, SignInStoresTheAccountAndBringsTheMainWindowToTheFront) {
  build();
  auth::testing_support::ScriptedTransport identity;
  const std::string claims = R"({"oid":"o-9","name":"Ada","preferred_username":"ada@x"})";
  identity.answer(200, R"({"access_token":"at","expires_in":3600,"refresh_token":"rt",)"
                       R"("id_token":"h.)" +
                           net::base64url_encode(claims) + R"(.s"})");
  std::string page;
  std::thread browser;
  // The session file is sealed with in-memory keys at file(). The open callback starts the browser
  // thread instead of opening a browser.
  AuthServicesState services{
      auth::AuthServices{
          auth::SessionFile(
              auth::sealing_protector(std::make_shared<auth::testing_support::MemoryKeys>()),
              file().string()),
          identity.transport(), "https://login.test", auth::now_unix_secs},
      [&](const std::string& address) -> shell::Result<void> {
        browser = come_back(address, page);
        return {};
      }};
  app().manage<AuthServicesState>(std::move(services));
  ASSERT_TRUE(fake().start().ok());
  // Calls from start are cleared, so the focus check only sees calls made by the sign-in.
  fake().clear_calls();

  const json account = {{"id", "o-9"}, {"name", "Ada"}, {"username", "ada@x"}};
  EXPECT_EQ(command("auth_sign_in", {{"tenantId", "t"}, {"clientId", "c"}, {"scope", "s"}}),
            ok(account));
  browser.join();
  EXPECT_NE(page.find("You're signed in to tasklark."), std::string::npos) << page;
  EXPECT_FALSE(fake().calls("window:set_focus").empty());
  EXPECT_EQ(command("auth_account"), ok(account));
  EXPECT_EQ(command("auth_token"), ok("at")) << "the token of the sign-in is cached";
  // One request in all: the token from the sign-in answers auth_token without a refresh.
  EXPECT_EQ(identity.sent().size(), 1u);
  EXPECT_TRUE(fs::exists(file()));
}

}  // namespace
}  // namespace tasklark::host
