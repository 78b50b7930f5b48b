// The check over several endpoints and the download, with a scripted transport.

#include "tasklark/update/check.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace tasklark::update {
namespace {

using namespace std::chrono_literals;

const std::string kManifest = R"({"version":"0.84.0","url":"https://d/p","signature":"s"})";

// A response with the given status, no headers and the given body.
net::Outcome answer(long status, std::string body = "") {
  return net::Response{status, {}, std::move(body)};
}
net::Outcome failure(net::FailureKind kind, std::string text) {
  return net::Failure{kind, std::move(text)};
}

// Answers in turn and keeps what was asked.
struct Script {
  std::deque<net::Outcome> answers;
  std::vector<net::Request> asked;
  Transport transport() {
    // The transport captures this, so the Script must outlive the check using it; each call
    // records the request and returns the next scripted outcome in order.
    return [this](const net::Request& request) {
      asked.push_back(request);
      net::Outcome next = answers.front();
      answers.pop_front();
      return next;
    };
  }
};

// Holds endpoints, key, current version 0.83.0 and target parts; since kManifest offers 0.84.0, a
// valid manifest means an update, and the first URL's placeholders become linux-x86_64.
UpdaterSettings two_endpoints() {
  return {{"https://a.example/{{target}}-{{arch}}.json", "https://b.example/latest.json"},
          "key",
          "0.83.0",
          {"linux", "x86_64", "unknown"}};
}

struct Endpoints {
  const char* name;
  std::vector<net::Outcome> answers;
  std::string expected;  // "update", "none" or the failure text
  std::size_t asked;
};
void PrintTo(const Endpoints& c, std::ostream* out) { *out << c.name; }

class CheckOverEndpoints : public testing::TestWithParam<Endpoints> {};

TEST_P(CheckOverEndpoints, StopsOrMovesOnAsTold) {
  Script script{{GetParam().answers.begin(), GetParam().answers.end()}, {}};
  auto found = check_for_update(two_endpoints(), script.transport());
  // Folds the result into one string: the failure text, "update" when an update came back, or
  // "none".
  const std::string got = !found ? found.error() : (*found ? "update" : "none");
  EXPECT_EQ(got, GetParam().expected);
  EXPECT_EQ(script.asked.size(), GetParam().asked);
}

const auto kUnsendable = net::FailureKind::Unsendable;

// A 204 stops with no update; a transport failure, a non-success status or an invalid manifest
// moves on to the next endpoint; a body that is not JSON fails at once. With no endpoints left,
// the last remembered transport or manifest failure is given, and only if there is none, the
// generic text. Statuses like 404 or 302 are never remembered, and 201 is taken as success.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckOverEndpoints,
    testing::Values(
        Endpoints{"first_answers", {answer(200, kManifest)}, "update", 1},
        Endpoints{"no_content_stops", {answer(204)}, "none", 1},
        Endpoints{"transport_failure_then_manifest",
                  {failure(kUnsendable, "connect failed"), answer(200, kManifest)},
                  "update",
                  2},
        Endpoints{"server_error_then_no_content", {answer(500), answer(204)}, "none", 2},
        Endpoints{"invalid_manifest_then_manifest",
                  {answer(200, R"({"url":"https://d/p"})"), answer(201, kManifest)},
                  "update",
                  2},
        Endpoints{"manifest_without_url_then_manifest",
                  {answer(200, R"({"version":"0.84.0","signature":"s"})"), answer(200, kManifest)},
                  "update",
                  2},
        Endpoints{"manifest_without_signature_is_remembered",
                  {answer(200, R"({"version":"0.84.0","url":"https://d/p"})"), answer(404)},
                  "the `signature` field was not set on the updater response",
                  2},
        Endpoints{"not_json_fails_at_once",
                  {answer(200, "{")},
                  "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error "
                  "while parsing object key - unexpected end of input; expected string literal",
                  1},
        Endpoints{"nothing_found",
                  {answer(404), answer(302)},
                  "Could not fetch a valid release JSON from the remote",
                  2},
        Endpoints{"the_last_remembered_failure",
                  {failure(kUnsendable, "connect failed"), answer(404)},
                  "connect failed",
                  2},
        Endpoints{"an_invalid_manifest_is_remembered",
                  {answer(200, R"({"url":"https://d/p"})"), answer(503)},
                  "missing field `version`",
                  2},
        Endpoints{"manifest_past_its_cap",
                  {failure(net::FailureKind::TooLarge, "body too large"), answer(404)},
                  "the update manifest is larger than 1 MiB",
                  2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Check, WithoutEndpointsFails) {
  UpdaterSettings settings = two_endpoints();
  settings.endpoints.clear();
  Script script;
  EXPECT_EQ(check_for_update(settings, script.transport()).error(),
            "Updater does not have any endpoints set.");
}

TEST(Check, AsksForJsonWithinItsLimits) {
  Script script{{answer(200, kManifest)}, {}};
  auto found = check_for_update(two_endpoints(), script.transport());
  ASSERT_TRUE(found.ok() && found->has_value());
  // Only the first endpoint is asked, since it answers with a valid manifest.
  const net::Request& r = script.asked.at(0);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.url, "https://a.example/linux-x86_64.json");
  ASSERT_EQ(r.headers.size(), 2u);
  EXPECT_EQ(r.headers[0].name, "Accept");
  EXPECT_EQ(r.headers[0].value, "application/json");
  EXPECT_EQ(r.headers[1].name, "User-Agent");
  EXPECT_EQ(r.headers[1].value, "tasklark-updater/0.83.0");
  // A slow link may take long over the manifest; only a stall fails it.
  EXPECT_EQ(r.limits.total, 0ms);
  EXPECT_EQ(r.limits.stall, 30s);
  // 1 << 20 is 1048576 bytes, the 1 MiB named in the too-large failure.
  EXPECT_EQ(r.limits.max_body, 1u << 20);
  EXPECT_TRUE(r.follow_redirects);
  EXPECT_EQ((*found)->current_version, "0.83.0");
}

// Current version 0.83.0 and new version 0.84.0, with the package URL and signature as in
// kManifest.
const Update kUpdate{"0.83.0", "0.84.0", "", "", "https://d/p", "s"};

struct Download {
  const char* name;
  net::Outcome answer;
  std::string expected;  // the bytes, or the failure text
};
void PrintTo(const Download& c, std::ostream* out) { *out << c.name; }

class Downloads : public testing::TestWithParam<Download> {};

TEST_P(Downloads, AnswerTheBytesOrAText) {
  Script script{{GetParam().answer}, {}};
  auto bytes = download_package(kUpdate, script.transport());
  EXPECT_EQ(bytes ? *bytes : bytes.error(), GetParam().expected);
}

// Known statuses are reported with their reason phrase and 599 as a bare number; a too-large
// failure becomes the 512 MiB text, and other transport failures pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, Downloads,
    testing::Values(
        Download{"ok",
                 answer(200,
                        "\x7F"
                        "ELF"),
                 "\x7F"
                 "ELF"},
        Download{"not_found", answer(404), "Download request failed with status: 404 Not Found"},
        Download{"server_error", answer(500),
                 "Download request failed with status: 500 Internal Server Error"},
        Download{"locked", answer(423), "Download request failed with status: 423 Locked"},
        Download{"not_extended", answer(510),
                 "Download request failed with status: 510 Not Extended"},
        Download{"unusual_status", answer(299 + 300), "Download request failed with status: 599"},
        Download{"stalled", failure(kUnsendable, "Operation too slow"), "Operation too slow"},
        Download{"past_its_cap", failure(net::FailureKind::TooLarge, "body too large"),
                 "the update package is larger than 512 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Download, HasNoTotalLimitButFailsOnAStall) {
  Script script{{answer(200, "x")}, {}};
  ASSERT_TRUE(download_package(kUpdate, script.transport()).ok());
  const net::Request& r = script.asked.at(0);
  EXPECT_EQ(r.url, "https://d/p");
  // The download asks for octet-stream with the same user agent as the check.
  EXPECT_EQ(r.headers.at(0).value, "application/octet-stream");
  EXPECT_EQ(r.headers.at(1).value, "tasklark-updater/0.83.0");
  EXPECT_EQ(r.limits.total, 0ms);
  EXPECT_EQ(r.limits.stall, 30s);
  // 512 << 20 is 536870912 bytes, the 512 MiB named in the too-large failure.
  EXPECT_EQ(r.limits.max_body, std::uint64_t{512} << 20);
  EXPECT_TRUE(r.follow_redirects);
}

}  // namespace
}  // namespace tasklark::update
