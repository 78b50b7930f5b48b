/*
 * Tests auth_token, which hands out the cached access token or gets a new one with the stored
 * refresh token, plus auth_sign_out and auth_account. A ScriptedTransport answers requests in the
 * order answers were queued and records what was sent; the wall clock comes from now_, which tests
 * move. sign_in_stored puts the session both in the file and in AuthState, and most tests call it
 * first. Tests cover the reuse margin, expiry saturation, a rotated refresh token, which refusals
 * sign out, tenant checks, concurrent callers sharing one refresh, sign-out during a refresh, and
 * clock changes.
 */
#include "tasklark/auth/tokens.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "auth_support.hpp"
#include "tasklark/auth/records.hpp"

namespace tasklark::auth {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const Session kSession{"tenant-1", "client-1", "api://sync/Tasks", "refresh-1",
                       Account{"oid", "Name", "user@example.com"}};
constexpr std::uint64_t kNow = 1'700'000'000;

class TokenTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder_.path() / "app" / "auth.json"; }
  // The clock reads now_ atomically, since some tests call auth_token from several threads.
  AuthServices services(std::string path = {}) {
    return AuthServices{SessionFile(sealing_protector(std::make_shared<MemoryKeys>()),
                                    path.empty() ? file().string() : path),
                        transport_.transport(), "https://login.test",
                        [this] { return now_.load(); }};
  }
  void sign_in_stored() {
    ASSERT_TRUE(services().file.save(kSession).ok());
    auto lock = state_.lock();
    (*lock)->session = kSession;
  }
  AuthData data() { return **state_.lock(); }

  TempFolder folder_;
  ScriptedTransport transport_;
  AuthState state_;
  std::atomic<std::uint64_t> now_{kNow};
};

// With no session nothing is sent and the answer is SIGNIN_REQUIRED.
TEST_F(TokenTest, NobodySignedInSendsNothing) {
  auto token = auth_token(state_, services());
  EXPECT_EQ(token.error(), SIGNIN_REQUIRED);
  EXPECT_TRUE(transport_.sent().empty());
}

TEST_F(TokenTest, RefreshSendsThePairsInOrderAndCachesTheToken) {
  sign_in_stored();
  // The id_token in a refresh answer is not read.
  transport_.answer(200, R"({"access_token":"at-1","expires_in":3600,"id_token":"ignored"})");
  EXPECT_EQ(*auth_token(state_, services()), "at-1");
  const auto sent = transport_.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].url, "https://login.test/tenant-1/oauth2/v2.0/token");
  ASSERT_EQ(sent[0].headers.size(), 1u);
  EXPECT_EQ(sent[0].headers[0].name, "Content-Type");
  EXPECT_EQ(sent[0].headers[0].value, "application/x-www-form-urlencoded");
  EXPECT_EQ(sent[0].body,
            "client_id=client-1&grant_type=refresh_token&refresh_token=refresh-1"
            "&scope=api%3A%2F%2Fsync%2FTasks+openid+profile+offline_access");
  EXPECT_EQ(data().expires_at, kNow + 3600);
  // A snapshot of the file, to show the refresh left it alone.
  const std::string before = read_file(file());
  EXPECT_EQ(*auth_token(state_, services()), "at-1") << "cached";
  EXPECT_EQ(transport_.sent().size(), 1u);
  EXPECT_EQ(read_file(file()), before) << "a refresh without a new refresh token writes nothing";
  EXPECT_EQ(data().session, kSession);
}

// A cached token is reused only while now + 120 < expires_at.
TEST_F(TokenTest, TheMarginDecidesWhenTheCacheIsUsed) {
  sign_in_stored();
  transport_.answer(200, R"({"access_token":"short","expires_in":120})");
  transport_.answer(200, R"({"access_token":"again","expires_in":121})");
  transport_.answer(200, R"({"access_token":"third","expires_in":3600})");
  // expires_in 120: expires_at = now + 120, and now + 120 < now + 120 is false, so the next call
  // refreshes.
  EXPECT_EQ(*auth_token(state_, services()), "short");
  EXPECT_EQ(*auth_token(state_, services()), "again") << "120 s or less is never reused";
  // expires_in 121: now + 120 < now + 121 holds, so "again" is reused.
  EXPECT_EQ(*auth_token(state_, services()), "again") << "now + 120 < expires_at";
  now_ += 1;  // now + 120 == expires_at: expired
  EXPECT_EQ(*auth_token(state_, services()), "third");
  EXPECT_EQ(transport_.sent().size(), 3u);
}

TEST_F(TokenTest, ExpiresAtSaturates) {
  sign_in_stored();
  // expires_in is the largest 64-bit value; kNow plus that would wrap, so the sum is capped at the
  // maximum.
  transport_.answer(200, R"({"access_token":"forever","expires_in":18446744073709551615})");
  EXPECT_EQ(*auth_token(state_, services()), "forever");
  EXPECT_EQ(data().expires_at, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_add(5, 7), 12u);
}

TEST_F(TokenTest, ARotatedRefreshTokenIsSavedAndOnlyItChanges) {
  sign_in_stored();
  transport_.answer(200, R"({"access_token":"at","expires_in":3600,"refresh_token":"refresh-2"})");
  EXPECT_EQ(*auth_token(state_, services()), "at");
  Session rotated = kSession;
  rotated.refresh_token = "refresh-2";
  // Only the refresh token changes, in memory and in the file alike.
  EXPECT_EQ(data().session, rotated);
  EXPECT_EQ(services().file.load(), rotated);
}

TEST_F(TokenTest, ARotationThatCannotBeSavedChangesNothing) {
  sign_in_stored();
  std::ofstream(folder_.path() / "blocked") << "";
  transport_.answer(200, R"({"access_token":"at","expires_in":3600,"refresh_token":"refresh-2"})");
  // Saving the rotated token fails, so the whole refresh fails: no access token is cached and the
  // session is unchanged.
  auto token = auth_token(state_, services((folder_.path() / "blocked" / "auth.json").string()));
  ASSERT_FALSE(token.ok());
  EXPECT_NE(token.error().find("Not a directory"), std::string::npos) << token.error();
  EXPECT_EQ(data().session, kSession);
  EXPECT_FALSE(data().access_token.has_value());
}

struct Refusal {
  std::string name;
  friend void PrintTo(const Refusal& row, std::ostream* os) { *os << row.name; }
  std::function<void(ScriptedTransport&)> script;
  std::string answer;
  // Whether the answer drops the session or keeps it.
  bool signs_out;
};

class TokenRefusals : public TokenTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TokenRefusals, AnswerTheirTextAndKeepOrDropTheSession) {
  sign_in_stored();
  {
    // A cached token expiring at exactly kNow is already stale, since kNow + 120 is not below it,
    // so a refresh is sent; rows that keep the session must leave this cache untouched.
    auto lock = state_.lock();
    (*lock)->access_token = "old";
    (*lock)->expires_at = kNow;  // expired
  }
  GetParam().script(transport_);
  auto token = auth_token(state_, services());
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), GetParam().answer);
  if (GetParam().signs_out) {
    EXPECT_FALSE(data().session.has_value());
    EXPECT_FALSE(data().access_token.has_value());
    EXPECT_FALSE(fs::exists(file()));
    // Once signed out, the next call answers SIGNIN_REQUIRED without sending a second request.
    EXPECT_EQ(auth_token(state_, services()).error(), SIGNIN_REQUIRED);
    EXPECT_EQ(transport_.sent().size(), 1u);
  } else {
    EXPECT_EQ(data().session, kSession);
    EXPECT_EQ(data().access_token, "old");
    EXPECT_EQ(data().expires_at, kNow);
    EXPECT_EQ(services().file.load(), kSession);
  }
}

// invalid_grant and interaction_required sign out; a network failure, another error, an
// undecodable or incomplete body, or a body too large keeps the session. Other errors give their
// description when there is one, otherwise their code.
INSTANTIATE_TEST_SUITE_P(
    Table, TokenRefusals,
    ::testing::Values(
        Refusal{
            "InvalidGrant",
            [](auto& t) { t.answer(400, R"({"error":"invalid_grant","error_description":"x"})"); },
            SIGNIN_REQUIRED, true},
        Refusal{"InteractionRequired",
                [](auto& t) { t.answer(400, R"({"error":"interaction_required"})"); },
                SIGNIN_REQUIRED, true},
        Refusal{"Unsendable",
                [](auto& t) {
                  t.fail(net::FailureKind::Unsendable, "timed out: https://login.test/tenant-1");
                },
                "network: timed out: https://login.test/tenant-1", false},
        Refusal{"OtherErrorWithDescription",
                [](auto& t) {
                  t.answer(400, R"({"error":"invalid_client","error_description":"AADSTS7000"})");
                },
                "AADSTS7000", false},
        Refusal{"OtherErrorWithoutDescription",
                [](auto& t) { t.answer(401, R"({"error":"unauthorized_client"})"); },
                "unauthorized_client", false},
        Refusal{"HtmlErrorPage",
                [](auto& t) { t.answer(502, "<html><body>Bad gateway</body></html>"); },
                "error decoding response body", false},
        Refusal{"GrantedWithoutAccessToken",
                [](auto& t) { t.answer(200, R"({"expires_in":3600})"); },
                "error decoding response body", false},
        Refusal{"TextWhereANumberBelongs",
                [](auto& t) { t.answer(200, R"({"access_token":"a","expires_in":"3600"})"); },
                "error decoding response body", false},
        Refusal{"BodyTooLarge",
                [](auto& t) { t.fail(net::FailureKind::TooLarge, "answer over 1 MiB"); },
                "error reading response body: answer over 1 MiB", false}),
    [](const auto& info) { return info.param.name; });

// The session is only in memory, with no file to delete, yet the refusal still signs out.
TEST_F(TokenTest, ARefusedRefreshWithTheFileAlreadyGoneStillSignsOut) {
  {
    auto lock = state_.lock();
    (*lock)->session = kSession;
  }
  transport_.answer(400, R"({"error":"interaction_required"})");
  EXPECT_EQ(auth_token(state_, services()).error(), SIGNIN_REQUIRED);
  EXPECT_FALSE(data().session.has_value());
}

TEST_F(TokenTest, ATenantThatIsNotOnePathSegmentIsRefusedBeforeSending) {
  // A slash, dot-dot, empty text, '?', a space and a percent escape are each refused before
  // anything is sent.
  for (const std::string tenant : {"a/b", "..", "", "x?y", "a b", "t%2F"}) {
    auto sent = token_request(services(), tenant, {{"a", "b"}});
    ASSERT_FALSE(sent.ok());
    EXPECT_NE(sent.error().find("tenant"), std::string::npos) << sent.error();
  }
  EXPECT_TRUE(transport_.sent().empty());
  // A dotted domain name and a hyphenated hexadecimal id both pass.
  EXPECT_TRUE(check_tenant("contoso.onmicrosoft.com").ok());
  EXPECT_TRUE(check_tenant("72f988bf-86f1-41af-91ab-2d7cd011db47").ok());
}

// Ten threads race with one answer queued; one request sent means the other nine waited for it.
TEST_F(TokenTest, TenConcurrentCallersShareOneRefresh) {
  sign_in_stored();
  transport_.answer(200, R"({"access_token":"shared","expires_in":3600})");
  std::vector<std::thread> callers;
  std::vector<std::string> answers(10);
  for (int i = 0; i < 10; ++i) {
    callers.emplace_back([&, i] {
      auto token = auth_token(state_, services());
      answers[i] = token ? *token : token.error();
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(transport_.sent().size(), 1u);
  for (const auto& answer : answers) EXPECT_EQ(answer, "shared");
}

// Callers that ask while a refresh hangs wait for that one request and share its outcome:
// a failure reaches them all at its time limit, not one time limit after another.
TEST_F(TokenTest, CallersQueuedBehindAHangingRefreshShareItsFailure) {
  sign_in_stored();
  // The gate holds the first request until open(), then answers with this failure.
  GatedTransport gate(net::Failure{net::FailureKind::Unsendable, "time limit reached"});
  AuthServices use = services();
  use.transport = gate.transport();
  std::vector<std::thread> callers;
  std::vector<std::string> answers(4);
  callers.emplace_back([&] { answers[0] = auth_token(state_, use).error(); });
  // Waits until the first caller's request is held at the gate.
  gate.wait_for(1);
  for (int i = 1; i < 4; ++i) {
    callers.emplace_back([&, i] {
      // This form takes a callback for the result and a starter for a new refresh; the starter
      // fails the test if called. The threads are joined before the gate opens, so this form
      // returns without waiting, and each callback runs when the refresh ends.
      auth_token(
          state_, use, [&, i](const shell::Result<std::string>& got) { answers[i] = got.error(); },
          [](std::function<void()>) { FAIL() << "a second refresh"; });
    });
  }
  for (std::size_t i = 1; i < callers.size(); ++i) callers[i].join();
  // Four waiters: the first caller plus the three that joined.
  EXPECT_EQ(data().refreshing->waiters.size(), 4u) << "three joined the refresh under way";
  gate.open();
  callers[0].join();
  EXPECT_EQ(gate.sent(), 1);
  for (const auto& answer : answers) EXPECT_EQ(answer, "network: time limit reached");
  // The refresh record is cleared once its outcome is delivered.
  EXPECT_EQ(data().refreshing, nullptr);
  EXPECT_EQ(data().session, kSession) << "a failure that is no refusal keeps the session";
}

// Sign-out does not wait for a refresh, and the refresh's late answer signs nobody back in.
TEST_F(TokenTest, SignOutDuringAHangingRefreshAnswersAtOnceAndStays) {
  sign_in_stored();
  GatedTransport gate(net::Response{
      200, {}, R"({"access_token":"late","expires_in":3600,"refresh_token":"refresh-2"})"});
  AuthServices use = services();
  use.transport = gate.transport();
  std::string answer;
  std::thread caller([&] {
    auto token = auth_token(state_, use);
    answer = token ? *token : token.error();
  });
  gate.wait_for(1);
  // Signs out while the refresh is held at the gate; this returns at once.
  ASSERT_TRUE(auth_sign_out(state_, use).ok());
  EXPECT_FALSE(fs::exists(file()));
  gate.open();
  caller.join();
  // The late answer is dropped: the caller gets SIGNIN_REQUIRED and the session stays gone.
  EXPECT_EQ(answer, SIGNIN_REQUIRED);
  EXPECT_FALSE(data().session.has_value());
  EXPECT_FALSE(data().access_token.has_value());
  EXPECT_FALSE(fs::exists(file())) << "the rotated refresh token is not written";
}

// The wall clock set back does not stretch a token: the monotonic clock ends it on time, and a
// wall clock set forward ends it early.
TEST_F(TokenTest, TheExpiryHoldsWhenTheWallClockIsSetBackOrForward) {
  sign_in_stored();
  std::atomic<long long> steady_secs{1000};
  AuthServices use = services();
  // Replaces the monotonic clock so the test sets it by hand.
  use.steady_now = [&] {
    return std::chrono::steady_clock::time_point{} + std::chrono::seconds(steady_secs.load());
  };
  transport_.answer(200, R"({"access_token":"first","expires_in":3600})");
  transport_.answer(200, R"({"access_token":"second","expires_in":3600})");
  transport_.answer(200, R"({"access_token":"third","expires_in":3600})");
  EXPECT_EQ(*auth_token(state_, use), "first");
  // 3480 = 3600 - 120, so after 3479 s the token is one second short of the margin.
  steady_secs += 3480 - 1;
  now_ -= 86'400;  // set back a day
  EXPECT_EQ(*auth_token(state_, use), "first") << "one second before the margin";
  steady_secs += 1;
  EXPECT_EQ(*auth_token(state_, use), "second") << "expired by the monotonic clock";
  // Wall time is now kNow + 3600, past the second token's expiry of kNow - 86,400 + 3600, while
  // the monotonic clock has not moved.
  now_ += 86'400 + 3600;  // set forward past the expiry
  EXPECT_EQ(*auth_token(state_, use), "third") << "expired by the wall clock";
  EXPECT_EQ(transport_.sent().size(), 3u);
}

TEST_F(TokenTest, SignOutForgetsEverythingAndAccountAnswersTheStoredOne) {
  // With nobody signed in the account is std::nullopt.
  EXPECT_EQ(*auth_account(state_), std::nullopt);
  sign_in_stored();
  EXPECT_EQ(*auth_account(state_), kSession.account);
  ASSERT_TRUE(auth_sign_out(state_, services()).ok());
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(*auth_account(state_), std::nullopt);
  // Signing out again, with no file left, still succeeds.
  EXPECT_TRUE(auth_sign_out(state_, services()).ok()) << "no file is no failure";

  sign_in_stored();
  std::ofstream(folder_.path() / "blocked") << "";
  // Removing a file under a regular file fails, yet memory is signed out all the same.
  auto failed =
      auth_sign_out(state_, services((folder_.path() / "blocked" / "auth.json").string()));
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(data().session.has_value()) << "signed out in memory either way";
}

}  // namespace
}  // namespace tasklark::auth
