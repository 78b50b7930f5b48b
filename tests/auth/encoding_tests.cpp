/*
 * Pins the sign-in encoders to exact bytes: unpadded base64url in both directions, form encoding
 * and decoding of name-value pairs, lossy UTF-8 repair, the PKCE challenge, random token lengths
 * and the full authorize address. Any change to an alphabet, an escape or the order of parameters
 * fails here.
 */
#include "tasklark/auth/encoding.hpp"

#include <gtest/gtest.h>

#include "tasklark/auth/sign_in.hpp"

namespace tasklark::auth {
namespace {

// Without padding, one byte (8 bits) takes two characters and two bytes take three; decoding
// refuses any text that encoding could not have produced.
TEST(Base64url, EncodesWithoutPaddingAndRefusesLeftoverBits) {
  EXPECT_EQ(base64url_encode(""), "");
  EXPECT_EQ(base64url_encode("f"), "Zg");
  EXPECT_EQ(base64url_encode("fo"), "Zm8");
  EXPECT_EQ(base64url_encode("\xfb\xff"), "-_8");
  EXPECT_EQ(*base64url_decode("-_8"), "\xfb\xff");
  EXPECT_EQ(*base64url_decode("Zm8"), "fo");
  // Three characters carry 18 bits for 16 bits of data; the spare two bits must be zero, which '8'
  // leaves and '9' does not.
  EXPECT_FALSE(base64url_decode("Zm9").ok()) << "the last character's leftover bits are not zero";
  EXPECT_FALSE(base64url_decode("Zm8=").ok()) << "padding is the caller's to strip";
  EXPECT_FALSE(base64url_decode("Zm+8").ok()) << "'+' belongs to the other alphabet";
}

// Spaces become '+', while '*', '-', '.' and '_' stay as they are and '~' and non-ASCII bytes are
// percent-escaped.
TEST(FormEncoding, SerializesAsTheUrlStandardDoes) {
  EXPECT_EQ(form_encode({{"scope", " openid profile"}, {"a&b", "x=y/z*-._~é"}}),
            "scope=+openid+profile&a%26b=x%3Dy%2Fz*-._%7E%C3%A9");
  EXPECT_EQ(form_encode({}), "");
}

TEST(FormEncoding, DecodesEveryPairInOrder) {
  // Empty segments between '&' are dropped, a segment without '=' gets an empty value, an empty
  // name is kept and a malformed escape stays literal.
  const Pairs pairs = form_decode("code=a+b%2Bc&state=1&&state=2&flag&=v&bad=%zz%4");
  const Pairs expected{{"code", "a b+c"}, {"state", "1"}, {"state", "2"},
                       {"flag", ""},      {"", "v"},      {"bad", "%zz%4"}};
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(*query_param(pairs, "state"), "1");
  EXPECT_EQ(query_param(pairs, "State"), nullptr);
  EXPECT_EQ(form_decode("x=%FF%C3")[0].second, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8Lossy, ReplacesEachBrokenSequenceOnce) {
  struct Case {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";
  // A cut-short sequence costs one replacement, but the surrogate and overlong cases are replaced
  // byte by byte, three and two times.
  for (const Case& c : std::vector<Case>{
           {"plain", "plain"},
           {"\xC3\xA9", "\xC3\xA9"},
           {"\xE2\x82", r},                    // cut short
           {"a\x80\x80z", "a" + r + r + "z"},  // lone continuation bytes
           {"\xED\xA0\x80", r + r + r},        // a surrogate half
           {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
           {"\xC0\xAF", r + r},  // overlong
       }) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
  }
}

TEST(Pkce, MatchesTheRfcVectorAndTokenLengths) {
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // 32 bytes are 256 bits, so 43 six-bit characters; 16 bytes are 128 bits, so 22.
  auto verifier = random_token(32);
  auto state = random_token(16);
  ASSERT_TRUE(verifier.ok() && state.ok());
  EXPECT_EQ(verifier->size(), 43u);
  EXPECT_EQ(state->size(), 22u);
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
  // The suffix is joined with a space even to an empty scope, so the encoded value starts with
  // '+'.
  const std::string address = authorize_address("https://l", {"t", "c", ""}, "r", "ch", "st");
  EXPECT_NE(address.find("&scope=+openid+profile+offline_access&"), std::string::npos) << address;
}

}  // namespace
}  // namespace tasklark::auth
