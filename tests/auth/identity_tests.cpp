// auth_token against the identity stand-in over HTTPS with the real client: each answer the
// stand-in can be switched to, as the program meets it. identity.sh starts the stand-in and passes
// its address, tenant and test authority in the environment.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

#include "auth_support.hpp"
#include "tasklark/auth/loopback.hpp"
#include "tasklark/auth/tokens.hpp"
#include "tasklark/net/https.hpp"

namespace tasklark::auth {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

struct Row {
  std::string answer;  // what the stand-in is switched to
  std::string text;    // the whole answer, or its start when it ends in "…"
  bool signs_out;
  friend void PrintTo(const Row& row, std::ostream* os) { *os << row.answer; }
};

class AgainstTheStandIn : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    base_ = env("TASKLARK_TEST_IDENTITY_LOGIN_BASE");
    ASSERT_FALSE(base_.empty()) << "run through identity.sh";
    client_ = net::Client(net::Trust{env("TASKLARK_TEST_CA_FILE")});
  }
  void switch_to(const std::string& answer) const {
    net::Request request;
    request.method = "POST";
    request.url = base_ + "/_control/token";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"answer":")" + answer + R"(","times":1})";
    const auto outcome = client_.send(request);
    ASSERT_TRUE(std::holds_alternative<net::Response>(outcome));
    ASSERT_EQ(std::get<net::Response>(outcome).status, 200);
  }
  AuthServices services(std::string base) const {
    const net::Client client = client_;
    return AuthServices{SessionFile(sealing_protector(std::make_shared<MemoryKeys>()),
                                    (folder_.path() / "auth.json").string()),
                        [client](const net::Request& request) {
                          net::Request limited = request;
                          limited.limits.total = 2s;  // the stand-in's slow answer takes far longer
                          return client.send(limited);
                        },
                        std::move(base), now_unix_secs};
  }

  TempFolder folder_;
  std::string base_;
  net::Client client_;
};

TEST_P(AgainstTheStandIn, AnswersAsThePlatformWould) {
  const Row& row = GetParam();
  const Session session{env("IDENTITY_TENANT"), env("IDENTITY_CLIENT"), "api://x/Tasks",
                        "not-a-live-refresh-token", Account{"o", "n", "u"}};
  AuthState state;
  (*state.lock())->session = session;
  ASSERT_TRUE(services(base_).file.save(session).ok());
  std::string base = base_;
  // A port held by a socket that does not listen: connections to it are refused.
  Socket held(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (row.answer == "unreachable") {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(held.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(held.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    base = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  } else {
    switch_to(row.answer);
  }
  auto token = auth_token(state, services(base));
  ASSERT_FALSE(token.ok());
  std::string text = row.text;
  if (text.ends_with("…")) {
    text.resize(text.size() - std::string("…").size());
    EXPECT_TRUE(token.error().starts_with(text)) << token.error();
  } else {
    EXPECT_EQ(token.error(), text);
  }
  EXPECT_EQ((*state.lock())->session.has_value(), !row.signs_out);
  EXPECT_EQ(std::filesystem::exists(folder_.path() / "auth.json"), !row.signs_out);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AgainstTheStandIn,
    ::testing::Values(Row{"normal", SIGNIN_REQUIRED, true},  // the token is not a live one
                      Row{"invalid_grant", SIGNIN_REQUIRED, true},
                      Row{"interaction_required", SIGNIN_REQUIRED, true},
                      Row{"error", "The service is busy.", false},
                      Row{"error_without_description", "temporarily_unavailable", false},
                      Row{"bad_gateway", "error decoding response body", false},
                      Row{"slow", "network: …", false}, Row{"unreachable", "network: …", false}),
    [](const auto& info) { return info.param.answer; });

}  // namespace
}  // namespace tasklark::auth
