/*
 * Tests base64url_encode and base64url_decode. Encoding uses the URL alphabet with no padding, and
 * each encoded case must decode back to its bytes. The decoder accepts only the one canonical text
 * for given bytes, and its errors start with "invalid base64url: " and name the offending byte and
 * offset.
 */
#include "tasklark/net/base64url.hpp"

#include <gtest/gtest.h>

namespace tasklark::net {
namespace {

TEST(Base64url, EncodesWithoutPadding) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  // The "foobar" rows are the RFC 4648 vectors with their padding removed. "\xfb\xff" produces '-'
  // and '_', the characters that replace '+' and '/'. The NUL string is built with an explicit
  // length of 3, because a plain literal would end at the first NUL.
  const Case cases[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg"},
      {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "-_8"},
      {std::string("\0\0\0", 3), "AAAA"},
      // The code verifier of RFC 7636 appendix B.
      {"\x74\x18\xdf\xb4\x97\x99\xe0\x25\x4f\xfa\x60\x7d\xd8\xad\xbb\xba\x16\xd4\x25\x4d\x69\xd6"
       "\xbf"
       "\xf0\x5b\x58\x05\x58\x53\x84\x8d\x79",
       "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64url_encode(c.bytes), c.text);
    const auto back = base64url_decode(c.text);
    ASSERT_TRUE(back) << c.text << ": " << back.error();
    EXPECT_EQ(*back, c.bytes) << c.text;
  }
}

TEST(Base64url, DecodesOnlyTheOneCanonicalForm) {
  struct Case {
    const char* text;
    const char* says;
  };
  // "Zh" fails because 'h' sets low bits that a one-byte final group must leave zero, whereas "Zg"
  // is the canonical form. Five characters leave one over, and a single 6-bit group cannot make a
  // byte. '+', '/', '=', whitespace and non-ASCII bytes are each reported with the byte's decimal
  // value.
  const Case cases[] = {
      {"Zg==", "byte 61 at offset 2"},  // padding is the caller's to strip
      {"Zm9vY", "leaves one over"},
      {"Zh", "bits set"},
      {"Zm8", nullptr},
      {"Zm9w", nullptr},
      {"Zm+v", "byte 43 at offset 2"},  // standard base64, not base64url
      {"Zm/v", "byte 47"},
      {"Zm9v\n", "byte 10 at offset 4"},
      {" Zm9v", "offset 0"},
      {"Zm9\xc3\xa9", "byte 195"},
  };
  // Rows with a null message must decode. The others must fail with a message that holds the row's
  // text and starts with the common prefix.
  for (const auto& c : cases) {
    const auto got = base64url_decode(c.text);
    if (!c.says) {
      EXPECT_TRUE(got) << c.text << ": " << got.error();
      continue;
    }
    ASSERT_FALSE(got) << c.text;
    EXPECT_NE(got.error().find(c.says), std::string::npos) << c.text << ": " << got.error();
    EXPECT_TRUE(got.error().starts_with("invalid base64url: ")) << got.error();
  }
}

}  // namespace
}  // namespace tasklark::net
