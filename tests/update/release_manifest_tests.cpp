// Release manifests as the endpoint serves them, through the whole check: read, package chosen,
// versions compared.

#include <gtest/gtest.h>

#include "tasklark/update/check.hpp"
#include "tasklark/update/release_manifest.hpp"

namespace tasklark::update {
namespace {

const Target kWindows{"windows", "x86_64", "nsis"};
const Target kLinux{"linux", "x86_64", "unknown"};

// "update <version> <url> <signature>", "none", or the error text.
std::string outcome_of(const std::string& body, const Target& target) {
  // Running version 0.83.0; each manifest's version is compared against it.
  const UpdaterSettings settings{{"https://u.example/latest.json"}, "key", "0.83.0", target};
  // The transport answers every request with status 200 and the case's body, so the whole check
  // runs without a network.
  auto found = check_for_update(settings, [&](const net::Request&) -> net::Outcome {
    return net::Response{200, {}, body};
  });
  // Outer failure: the error text. Success holding nothing: no update. Otherwise the chosen
  // update's fields are joined with spaces.
  if (!found) return found.error();
  if (!*found) return "none";
  const Update& u = **found;
  return "update " + u.version + " " + u.download_url + " " + u.signature;
}

struct ManifestCase {
  const char* name;
  Target target;
  std::string body;
  std::string expected;
};
void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }

class ReleaseManifests : public testing::TestWithParam<ManifestCase> {};

TEST_P(ReleaseManifests, GiveTheirOutcome) {
  EXPECT_EQ(outcome_of(GetParam().body, GetParam().target), GetParam().expected);
}

// The error text when neither Windows key is in platforms; the keys appear in platform_keys'
// order, kind first.
const std::string kFallbacks =
    "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found "
    "in the response `platforms` object";

// A leading "v" is dropped, and versions compare numerically: 0.9.1 is below 0.83.0, and
// 0.83.0-rc.1 is below the running 0.83.0. "name" serves when "version" is absent, and unknown
// members are ignored. The kind key wins over the architecture key whatever their order in the
// JSON. A missing platform is reported even when the version is not newer. The Linux target with
// bundle type "unknown" falls back to linux-x86_64. Parse errors pass through the JSON parser's
// own message.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseManifests,
    testing::Values(
        ManifestCase{"top_level_newer", kWindows,
                     R"({"version":"0.84.0","url":"https://d/p","signature":"s"})",
                     "update 0.84.0 https://d/p s"},
        ManifestCase{"leading_v", kWindows,
                     R"({"version":"v0.84.0","url":"https://d/p","signature":"s"})",
                     "update 0.84.0 https://d/p s"},
        ManifestCase{"equal_version", kWindows,
                     R"({"version":"0.83.0","url":"https://d/p","signature":"s"})", "none"},
        ManifestCase{"lower_version", kWindows,
                     R"({"version":"0.9.1","url":"https://d/p","signature":"s"})", "none"},
        ManifestCase{"pre_release_of_the_running_one", kWindows,
                     R"({"version":"0.83.0-rc.1","url":"https://d/p","signature":"s"})", "none"},
        ManifestCase{"name_for_version", kWindows,
                     R"({"name":"0.84.1","url":"https://d/p","signature":"s"})",
                     "update 0.84.1 https://d/p s"},
        ManifestCase{"unknown_members_ignored", kWindows,
                     R"({"version":"0.84.0","url":"https://d/p","signature":"s","notes":"n",
                         "pub_date":"2026-01-01T00:00:00Z","extra":[1]})",
                     "update 0.84.0 https://d/p s"},
        ManifestCase{"only_the_fallback_key", kWindows,
                     R"({"version":"0.84.0","platforms":{
                         "windows-x86_64":{"url":"https://d/w","signature":"sw"}}})",
                     "update 0.84.0 https://d/w sw"},
        ManifestCase{"kind_key_wins", kWindows,
                     R"({"version":"0.84.0","platforms":{
                         "windows-x86_64":{"url":"https://d/w","signature":"sw"},
                         "windows-x86_64-nsis":{"url":"https://d/n","signature":"sn"}}})",
                     "update 0.84.0 https://d/n sn"},
        ManifestCase{"only_a_foreign_key", kWindows,
                     R"({"version":"0.84.0","platforms":{
                         "windows-x86_64-msi":{"url":"https://d/m","signature":"sm"}}})",
                     kFallbacks},
        ManifestCase{"only_a_foreign_key_and_not_newer", kWindows,
                     R"({"version":"0.83.0","platforms":{
                         "windows-x86_64-msi":{"url":"https://d/m","signature":"sm"}}})",
                     kFallbacks},
        ManifestCase{"linux_keys", kLinux,
                     R"({"version":"0.84.0","platforms":{
                         "windows-x86_64":{"url":"https://d/w","signature":"sw"},
                         "linux-x86_64":{"url":"https://d/l","signature":"sl"}}})",
                     "update 0.84.0 https://d/l sl"},
        ManifestCase{"no_url", kWindows, R"({"version":"0.84.0","signature":"s"})",
                     "the `url` field was not set on the updater response"},
        ManifestCase{"no_signature", kWindows, R"({"version":"0.84.0","url":"https://d/p"})",
                     "the `signature` field was not set on the updater response"},
        ManifestCase{"not_json", kWindows, "<html>not json</html>",
                     "[json.exception.parse_error.101] parse error at line 1, column 1: syntax "
                     "error while parsing value - invalid literal; last read: '<'"},
        ManifestCase{"no_version", kWindows, R"({"url":"https://d/p","signature":"s"})",
                     "missing field `version`"},
        ManifestCase{"version_not_semantic", kWindows,
                     R"({"version":"0.84","url":"https://d/p","signature":"s"})",
                     "the `version` field is not a semantic version: 0.84"},
        ManifestCase{"url_not_absolute", kWindows,
                     R"({"version":"0.84.0","url":"/latest/p","signature":"s"})",
                     "the `url` field is not an absolute address: /latest/p"},
        ManifestCase{"platform_without_signature", kWindows,
                     R"({"version":"0.84.0","platforms":{"windows-x86_64":{"url":"https://d/w"}}})",
                     "the platform `windows-x86_64` lacks `signature`"},
        ManifestCase{"not_an_object", kWindows, R"(["0.84.0"])",
                     "the release manifest is not a JSON object"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tasklark::update
