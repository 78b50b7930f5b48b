/*
 * Tests RecordReader, which parses JSON text that must be a single object and lets callers read
 * typed keys one by one. The reader keeps the first failure, prefixed with the record name given
 * to parse. Callers can therefore read every field and check ok() once at the end. Nested objects
 * get child readers with their own names and errors, and refuse_other_keys rejects keys that were
 * never asked for.
 */
#include "tasklark/net/record.hpp"

#include <gtest/gtest.h>

namespace tasklark::net {
namespace {

// A record shaped like the identity platform's token answer.
struct Token {
  std::string access_token;
  std::uint64_t expires_in = 0;
  std::optional<std::string> refresh_token;
};

// Reads all three keys without checking in between and tests ok() once. This works only because
// the reader keeps its first error.
shell::Result<Token> read_token(std::string_view text) {
  auto r = RecordReader::parse(text, "struct TokenResponse");
  Token t;
  t.access_token = r.text("access_token");
  t.expires_in = r.unsigned_number("expires_in");
  t.refresh_token = r.optional_text("refresh_token");
  if (!r.ok()) return shell::fail(r.error());
  return t;
}

TEST(RecordReader, ReadsByTheRules) {
  struct Case {
    const char* name;
    std::string text;
    const char* says;  // nullptr: reads
  };
  // Duplicate keys fail only for keys that are read, so unread keys may repeat, even inside unread
  // values. Null is accepted for an optional key but refused for a required one. A number read as
  // unsigned must be whole and non-negative; 2^64 is reported as fractional. Anything after the
  // object, comments, invalid UTF-8, raw control characters and a top level that is not an object
  // are all refused.
  const Case cases[] = {
      {"plain", R"({"access_token":"a","expires_in":3600})", nullptr},
      {"white space around", " \t\r\n{ \"access_token\" : \"a\" , \"expires_in\" : 1 } \n\t",
       nullptr},
      {"unlisted keys skipped",
       R"({"x":[1,{"y":null}],"access_token":"a","expires_in":1,"z":null})", nullptr},
      {"unlisted key twice", R"({"x":1,"x":"2","access_token":"a","expires_in":1})", nullptr},
      {"repeat inside an unlisted value",
       R"({"x":{"y":1,"y":2},"access_token":"a","expires_in":1})", nullptr},
      {"null optional", R"({"access_token":"a","expires_in":1,"refresh_token":null})", nullptr},
      {"largest unsigned", R"({"access_token":"a","expires_in":18446744073709551615})", nullptr},
      {"listed key twice", R"({"access_token":"a","access_token":"b","expires_in":1})",
       "key \"access_token\" occurs more than once"},
      {"listed key three times",
       R"({"expires_in":1,"expires_in":1,"expires_in":1,"access_token":""})",
       "key \"expires_in\" occurs more than once"},
      {"missing", R"({"expires_in":1})", "required key \"access_token\" is missing"},
      {"null required", R"({"access_token":null,"expires_in":1})",
       "required key \"access_token\" is null"},
      {"text for a number", R"({"access_token":"a","expires_in":"3600"})",
       "key \"expires_in\" holds a text, expected a whole number"},
      {"fraction", R"({"access_token":"a","expires_in":3600.0})", "holds a fractional number"},
      {"exponent", R"({"access_token":"a","expires_in":1e3})", "holds a fractional number"},
      {"negative", R"({"access_token":"a","expires_in":-1})", "holds a negative number"},
      {"past 64 bits", R"({"access_token":"a","expires_in":18446744073709551616})",
       "holds a fractional number"},
      {"number for a text", R"({"access_token":1,"expires_in":1})",
       "key \"access_token\" holds a whole number, expected a text"},
      {"object for a text", R"({"access_token":{},"expires_in":1})", "holds an object"},
      {"optional of the wrong type", R"({"access_token":"a","expires_in":1,"refresh_token":false})",
       "key \"refresh_token\" holds a boolean, expected a text"},
      {"text after", R"({"access_token":"a","expires_in":1} x)", "expected end of input"},
      {"second value", R"({"access_token":"a","expires_in":1}{})", "expected end of input"},
      {"comment", R"({"access_token":"a",/**/"expires_in":1})", "parse error"},
      {"array", "[]", "expected a JSON object, found an array"},
      {"text", "\"a\"", "expected a JSON object, found a text"},
      {"null", "null", "found null"},
      {"empty", "", "unexpected end of input"},
      {"cut short", R"({"access_token":"a")", "parse error"},
      {"invalid UTF-8", "{\"access_token\":\"\xff\",\"expires_in\":1}", "parse error"},
      {"raw control character", "{\"access_token\":\"\n\",\"expires_in\":1}", "parse error"},
  };
  // Every failure must carry the "struct TokenResponse: " prefix ahead of the row's message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_token(c.text);
    if (!c.says) {
      EXPECT_TRUE(got) << got.error();
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().starts_with("struct TokenResponse: ")) << got.error();
    EXPECT_NE(got.error().find(c.says), std::string::npos) << got.error();
  }
}

TEST(RecordReader, GivesTheValuesRead) {
  const auto t = read_token(R"({"refresh_token":"r\u00e9\n","expires_in":7,"access_token":"a"})");
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->access_token, "a");
  EXPECT_EQ(t->expires_in, 7u);
  EXPECT_EQ(t->refresh_token, "r\xC3\xA9\n");
  EXPECT_EQ(read_token(R"({"access_token":"a","expires_in":1})")->refresh_token, std::nullopt);
}

// "a" holding a number is the first failure, so the null "b" and the missing "c" must not replace
// it.
TEST(RecordReader, KeepsTheFirstFailure) {
  auto r = RecordReader::parse(R"({"a":1,"b":null})", "struct X");
  r.text("a");
  r.text("b");
  r.text("c");
  EXPECT_EQ(r.error(), "struct X: key \"a\" holds a whole number, expected a text");
}

// Failures inside the account stay in the child reader and leave the session ok. When the session
// fails on "account" itself, the child reports that it was not read.
TEST(RecordReader, NestedRecordsAreReadByTheirOwnRules) {
  struct Case {
    const char* text;
    const char* outer_says;
    const char* inner_says;
  };
  const Case cases[] = {
      {R"({"account":{"id":"1"}})", nullptr, nullptr},
      {R"({"account":{"id":"1","id":"2"}})", nullptr, "struct Account: key \"id\" occurs"},
      {R"({"account":{"id":null}})", nullptr, "struct Account: required key \"id\" is null"},
      {R"({"account":"x"})", "struct Session: key \"account\" holds a text", "not read"},
      {R"({})", "struct Session: required key \"account\" is missing", "not read"},
      {R"({"account":{"id":"1"},"account":{"id":"1"}})", "occurs more than once", "not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto session = RecordReader::parse(c.text, "struct Session");
    auto account = session.object("account", "struct Account");
    account.text("id");
    EXPECT_EQ(session.ok(), c.outer_says == nullptr);
    if (c.outer_says) {
      EXPECT_NE(session.error().find(c.outer_says), std::string::npos) << session.error();
    }
    EXPECT_EQ(account.ok(), c.inner_says == nullptr);
    if (c.inner_says) {
      EXPECT_NE(account.error().find(c.inner_says), std::string::npos) << account.error();
    }
  }
}

TEST(RecordReader, RefusesOtherKeysWhenAsked) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {R"({"a":"x","b":1})", nullptr},
      {R"({"a":"x"})", nullptr},  // an optional key asked for but absent
      {R"({"a":"x","b":1,"c":true})", "struct X: unknown key \"c\""},
      {R"({"a":"x","\u0001":0})", "struct X: unknown key \"\\u0001\""},
  };
  for (const auto& c : cases) {
    auto r = RecordReader::parse(c.text, "struct X");
    r.text("a");
    r.optional_unsigned_number("b");
    r.refuse_other_keys();
    EXPECT_EQ(r.ok(), c.says == nullptr) << c.text;
    if (c.says) {
      EXPECT_EQ(r.error(), c.says);
    }
  }
}

// 100000 nested arrays under an unread key must still parse. 100000 unclosed braces must come back
// as a failure.
TEST(RecordReader, SurvivesDeepNesting) {
  const std::size_t depth = 100000;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_TRUE(read_token(R"({"x":)" + deep + R"(,"access_token":"a","expires_in":1})"));
  EXPECT_FALSE(read_token(std::string(depth, '{')));
}

}  // namespace
}  // namespace tasklark::net
