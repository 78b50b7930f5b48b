/*
 * Holds the five JSON record readers to one set of rules in a single table: each row names a
 * record, gives a text and either expects it to read or names a phrase its error must contain. A
 * final test writes a session to JSON and reads it back, pinning the exact bytes written.
 */
#include "tasklark/auth/records.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace tasklark::auth {
namespace {

// Every record, read by the same rules: whether a text reads, and a word its error must hold.
using Reader = std::function<shell::Result<void>(std::string_view)>;
// Wraps a read_* function so its value is dropped and only success or the error text remains,
// letting readers of different record types share one map.
template <class Read>
Reader reader(Read read) {
  return [read](std::string_view text) -> shell::Result<void> {
    auto r = read(text);
    if (!r) return r.take_error();
    return {};
  };
}

// One table row; PrintTo makes failure output show the record and the text.
struct Row {
  friend void PrintTo(const Row& row, std::ostream* os) { *os << row.record << " " << row.text; }
  const char* record;
  const char* text;
  const char* error;  // nullptr: reads
};

class ReadingRules : public ::testing::TestWithParam<Row> {};

TEST_P(ReadingRules, ReadOrRefuseTheWholeValue) {
  const Row& row = GetParam();
  const std::map<std::string, Reader> readers{{"Session", reader(read_session)},
                                              {"Account", reader(read_account)},
                                              {"TokenResponse", reader(read_token_response)},
                                              {"TokenError", reader(read_token_error)},
                                              {"Claims", reader(read_claims)}};
  // Looked up by the row's record name; at() throws for a name missing from the map, which fails
  // the test.
  const auto read = readers.at(row.record)(row.text);
  if (!row.error) {
    EXPECT_TRUE(read.ok()) << read.error();
  } else {
    ASSERT_FALSE(read.ok()) << row.text;
    // The expected error is matched as a substring, so rows may give the whole message or just its
    // telling part.
    EXPECT_NE(read.error().find(row.error), std::string::npos) << read.error();
  }
}

// Macros, so the pieces join with neighbouring string literals at compile time.
#define ACCOUNT R"({"id":"o","name":"n","username":"u"})"
#define SESSION_HEAD R"("tenant_id":"t","client_id":"c","scope":"s","refresh_token":"r")"

// The rows fix these rules: a key repeated at a record's own level or in a nested record is
// refused, while repeats inside an unknown key are ignored; a required key may be neither missing
// nor null; expires_in must be a whole number of at least zero; optional keys may be null and
// unknown keys are skipped whether objects, arrays or texts; trailing whitespace reads but other
// trailing text is a parse error; and a non-object top level names the kind found.
INSTANTIATE_TEST_SUITE_P(
    FiveRecords, ReadingRules,
    ::testing::Values(
        // Session
        Row{"Session", "{" SESSION_HEAD R"(,"account":)" ACCOUNT "}", nullptr},
        Row{"Session", "{" SESSION_HEAD R"(,"account":)" ACCOUNT R"(,"extra":{"a":1,"a":2}})",
            nullptr},
        Row{"Session", "{" SESSION_HEAD R"(,"scope":"x","account":)" ACCOUNT "}",
            "struct Session: key \"scope\" occurs more than once"},
        Row{"Session",
            "{" SESSION_HEAD R"(,"account":{"id":"o","id":"p","name":"n","username":"u"}})",
            "struct Account: key \"id\" occurs more than once"},
        Row{"Session", "{" SESSION_HEAD R"(,"account":7})",
            "struct Session: key \"account\" holds a whole number, expected an object"},
        Row{"Session", "{" SESSION_HEAD "}", "struct Session: required key \"account\" is missing"},
        Row{"Session",
            R"({"tenant_id":null,"client_id":"c","scope":"s","refresh_token":"r","account":)" ACCOUNT
            "}",
            "struct Session: required key \"tenant_id\" is null"},
        Row{"Session", "{" SESSION_HEAD R"(,"account":)" ACCOUNT "} x", "parse error"},
        Row{"Session", "{" SESSION_HEAD R"(,"account":)" ACCOUNT "} \n\t", nullptr},
        Row{"Session", "[]", "struct Session: expected a JSON object, found an array"},
        // Account
        Row{"Account", ACCOUNT, nullptr},
        Row{"Account", R"({"id":"o","name":"n","username":"u","id":"o"})",
            "struct Account: key \"id\" occurs more than once"},
        Row{"Account", R"({"id":"o","name":5,"username":"u"})",
            "struct Account: key \"name\" holds a whole number, expected a text"},
        Row{"Account", R"({"id":"o","name":null,"username":"u"})", "is null"},
        Row{"Account", ACCOUNT "{}", "parse error"},
        Row{"Account", R"({"id":"o","name":"n","username":"u","x":[null]})", nullptr},
        // TokenResponse
        Row{"TokenResponse", R"({"access_token":"a","expires_in":3600})", nullptr},
        Row{"TokenResponse",
            R"({"access_token":"a","expires_in":3600,"refresh_token":null,"id_token":null,"ext_expires_in":"x"})",
            nullptr},
        Row{"TokenResponse", R"({"access_token":"a","expires_in":1,"expires_in":2})",
            "struct TokenResponse: key \"expires_in\" occurs more than once"},
        Row{"TokenResponse", R"({"access_token":"a","expires_in":"3600"})",
            "key \"expires_in\" holds a text, expected a whole number of at least 0"},
        Row{"TokenResponse", R"({"access_token":"a","expires_in":-1})", "holds a negative number"},
        Row{"TokenResponse", R"({"access_token":"a","expires_in":36.5})",
            "holds a fractional number"},
        Row{"TokenResponse", R"({"access_token":null,"expires_in":1})", "is null"},
        Row{"TokenResponse", R"({"access_token":"a","expires_in":1,"refresh_token":3})",
            "key \"refresh_token\" holds a whole number, expected a text"},
        Row{"TokenResponse", R"({"expires_in":1})", "required key \"access_token\" is missing"},
        Row{"TokenResponse", R"({"access_token":"a","expires_in":1}})", "parse error"},
        // TokenError
        Row{"TokenError", R"({"error":"invalid_grant","trace_id":"x"})", nullptr},
        Row{"TokenError", R"({"error":"e","error":"f"})",
            "struct TokenError: key \"error\" occurs more than once"},
        Row{"TokenError", R"({"error":"e","error_description":false})",
            "key \"error_description\" holds a boolean"},
        Row{"TokenError", R"({"error":null})", "is null"},
        Row{"TokenError", R"({"error":"e"}])", "parse error"},
        // Claims
        Row{"Claims", R"({"oid":"o","name":null,"aud":["x"]})", nullptr},
        Row{"Claims", R"({"oid":"o","oid":"o"})",
            "struct Claims: key \"oid\" occurs more than once"},
        Row{"Claims", R"({"oid":1})",
            "struct Claims: key \"oid\" holds a whole number, expected a text"},
        Row{"Claims", R"({"oid":null})", "is null"},
        Row{"Claims", R"({"name":"n"})", "struct Claims: required key \"oid\" is missing"},
        Row{"Claims", R"({"oid":"o"}x)", "parse error"},
        Row{"Claims", R"("o")", "struct Claims: expected a JSON object, found a text"}));

TEST(SessionJson, IsCompactInFixedOrderWithMinimalEscapes) {
  // The inputs hold a quote, a backslash, every short control escape, other control bytes, DEL and
  // multi-byte characters.
  const Session session{"tén\"ant", "c\\l", "a\tb\nc\rd\be\ff\x01\x1f\x7f", "r/é😀",
                        Account{"o", "Zoë \u2028", "u"}};
  EXPECT_EQ(
      session_to_json(session),
      "{\"tenant_id\":\"t\xC3\xA9n\\\"ant\",\"client_id\":\"c\\\\l\",\"scope\":\"a\\tb\\nc\\rd"
      "\\be\\ff\\u0001\\u001f\x7f\",\"refresh_token\":\"r/\xC3\xA9\xF0\x9F\x98\x80\","
      "\"account\":{\"id\":\"o\",\"name\":\"Zo\xC3\xAB \xE2\x80\xA8\",\"username\":\"u\"}}");
  // Reading the output back must give an equal session.
  auto back = read_session(session_to_json(session));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, session);
}

}  // namespace
}  // namespace tasklark::auth
