/*
 * Tests form_serialize and form_parse on pairs of name and value. Serializing keeps pair order and
 * duplicates, writes a space as '+', leaves only letters, digits and *-._ unescaped, and replaces
 * invalid UTF-8 before escaping. Parsing skips empty segments, splits each pair at its first '=',
 * and leaves bad escapes as written. The last test checks that parse reads back what serialize
 * writes.
 */
#include "tasklark/net/form.hpp"

#include <gtest/gtest.h>

namespace tasklark::net {
namespace {

TEST(FormSerialize, EncodesByteForByte) {
  struct Case {
    FormPairs pairs;
    const char* text;
  };
  // Worked row: "\xFF" is not valid UTF-8, so it is replaced by U+FFFD (EF BF BD) and then escaped
  // as %EF%BF%BD. '~' is escaped here even though some URL encoders leave it alone.
  const Case cases[] = {
      {{}, ""},
      {{{"", ""}}, "="},
      {{{"a", "1"}, {"b", "2"}, {"a", "3"}}, "a=1&b=2&a=3"},
      {{{"scope", "api://x/.default openid profile offline_access"}},
       "scope=api%3A%2F%2Fx%2F.default+openid+profile+offline_access"},
      {{{"scope", " openid"}}, "scope=+openid"},
      {{{"redirect_uri", "http://localhost:49152"}}, "redirect_uri=http%3A%2F%2Flocalhost%3A49152"},
      {{{"k", "AZaz09*-._"}}, "k=AZaz09*-._"},
      {{{"k", "~!'()"}}, "k=%7E%21%27%28%29"},
      {{{"a&b=c", "+%#?/"}}, "a%26b%3Dc=%2B%25%23%3F%2F"},
      {{{"k", "\xC3\xA9\n\t"}}, "k=%C3%A9%0A%09"},
      {{{"k", "\xFF"}}, "k=%EF%BF%BD"},  // invalid UTF-8 becomes U+FFFD
      {{{"k", std::string("\0", 1)}}, "k=%00"},
  };
  for (const auto& c : cases) EXPECT_EQ(form_serialize(c.pairs), c.text);
}

TEST(FormParse, DecodesAsBrowsersDo) {
  struct Case {
    const char* text;
    FormPairs pairs;
  };
  // '+' becomes a space, and "%20" does too, so "c+%20d" gives "c  d". In "%FF%C3" each invalid
  // byte becomes its own U+FFFD: 0xFF is never valid, and 0xC3 starts a sequence that has no
  // continuation.
  const Case cases[] = {
      {"", {}},
      {"code=abc&state=xyz", {{"code", "abc"}, {"state", "xyz"}}},
      {"state=1&state=2", {{"state", "1"}, {"state", "2"}}},
      {"&&a=1&", {{"a", "1"}}},
      {"a", {{"a", ""}}},
      {"=x", {{"", "x"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"a+b=c+%20d", {{"a b", "c  d"}}},
      {"k=%2B%26%3d", {{"k", "+&="}}},
      {"k=%zz%4%", {{"k", "%zz%4%"}}},
      {"k=%C3%A9", {{"k", "\xC3\xA9"}}},
      {"k=%FF%C3", {{"k", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
      {"error=access_denied&error_description=User+cancelled",
       {{"error", "access_denied"}, {"error_description", "User cancelled"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(form_parse(c.text), c.pairs) << c.text;
}

// The round trip covers an empty pair, a non-ASCII name, a value made of reserved characters and
// an empty value.
TEST(FormParse, ReadsWhatTheSerializerWrites) {
  const FormPairs pairs{{"a b", "c&d=e"}, {"", ""}, {"\xC3\xA9", "%+*"}, {"x", ""}};
  EXPECT_EQ(form_parse(form_serialize(pairs)), pairs);
}

}  // namespace
}  // namespace tasklark::net
