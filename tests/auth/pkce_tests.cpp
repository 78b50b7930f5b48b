/*
 * Checks the pieces that begin a PKCE sign-in: looking up a query value by name, the challenge
 * derived from a verifier, the sizes of random tokens and the authorize address built from a
 * request.
 */
#include <gtest/gtest.h>

#include "tasklark/auth/pairs.hpp"

#include "tasklark/auth/sign_in.hpp"

namespace tasklark::auth {
namespace {

// query_param answers a pointer to the first matching value, compared case-sensitively, or nullptr
// when no pair has the name, including for an empty list.
TEST(QueryParam, FindsTheFirstPairOfExactlyThatName) {
  const Pairs pairs{{"state", "1"}, {"code", "c"}, {"state", "2"}};
  EXPECT_EQ(*query_param(pairs, "state"), "1");
  EXPECT_EQ(query_param(pairs, "State"), nullptr);
  EXPECT_EQ(query_param({}, "state"), nullptr);
}

TEST(Pkce, MatchesTheRfcVectorAndTokenLengths) {
  // A fixed verifier must map to its known challenge.
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  auto verifier = random_token(32);
  auto state = random_token(16);
  ASSERT_TRUE(verifier.ok() && state.ok());
  EXPECT_EQ(verifier->size(), 43u);
  EXPECT_EQ(state->size(), 22u);
  // Two 16-byte draws must differ.
  EXPECT_NE(*random_token(16), *state);
}

TEST(AuthorizeAddress, IsTheGoldenAddress) {
  const SignInRequest request{"contoso.onmicrosoft.com", "11111111-2222",
                              "api://sync/Tasks.ReadWrite"};
  EXPECT_EQ(
      authorize_address("https://login.example", request, "http://localhost:49152",
                        "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", "abcdefghijklmnopqrstuv"),
      "https://login.example/contoso.onmicrosoft.com/oauth2/v2.0/authorize?"
      "client_id=11111111-2222&response_type=code&redirect_uri=http%3A%2F%2Flocalhost%3A49152"
      "&response_mode=query&scope=api%3A%2F%2Fsync%2FTasks.ReadWrite+openid+profile+offline_"
      "access&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_"
      "method=S256&state=abcdefghijklmnopqrstuv&prompt=select_account");
}

TEST(AuthorizeAddress, AnEmptyScopeAsksForTheSuffixAlone) {
  // Only tenant, client and an empty scope are given; the built-in scopes still follow a joining
  // space.
  const std::string address = authorize_address("https://l", {"t", "c", ""}, "r", "ch", "st");
  EXPECT_NE(address.find("&scope=+openid+profile+offline_access&"), std::string::npos) << address;
}

}  // namespace
}  // namespace tasklark::auth
