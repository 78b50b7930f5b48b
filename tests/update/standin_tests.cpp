// The update commands against the stand-in endpoint over HTTPS, through the real HTTPS client.

#include <gtest/gtest.h>

#include "host_fixture.hpp"
#include "standin.hpp"
#include "tasklark/host/update_commands.hpp"

namespace tasklark::host {
namespace {

using update::testing_support::MinisignKey;
using update::testing_support::read_file;
using update::testing_support::TempDir;
using update::testing_support::UpdateStandin;
using update::testing_support::write_file;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Distinct contents, so reading the program file shows which version is in place; kNew is padded
// to over 4096 bytes.
const std::string kOld = update::testing_support::x86_64_program(" old program");
const std::string kNew = update::testing_support::x86_64_program(std::string(4096, 'n'));

// One stand-in and one key for all the cases.
UpdateStandin* standin_ = nullptr;
// Every manifest's signature is made by this key over kNew, and the environment trusts its public
// key.
MinisignKey* key_ = nullptr;

// The architecture key of this machine's target.
std::string here() { return "linux-" + update::current_target().arch; }
// Builds the "platforms" member for one key: a URL under the server's base plus path, and key_'s
// signature of kNew. Anything other than kNew served there would fail verification.
std::string platforms(const std::string& key, const std::string& path) {
  return R"("platforms":{")" + key + R"(":{"url":")" + standin_->base() + path +
         R"(","signature":")" + key_->sign(kNew) + R"("}})";
}

class Standin : public testing_support::HostTest {
 protected:
  static void SetUpTestSuite() {
    standin_ = new UpdateStandin;
    key_ = new MinisignKey;
  }
  static void TearDownTestSuite() {
    delete standin_;
    delete key_;
  }
  void SetUp() override {
    // Both suite-wide resources are checked before the host starts, so a failed start shows its
    // cause rather than odd later failures.
    ASSERT_TRUE(standin_->ok()) << "the update stand-in did not start";
    ASSERT_TRUE(key_->ok()) << "minisign -G failed";
    build_and_start();
    program_ = dir_.path() / "tasklark";
    write_file(program_, kOld);
    // The old program must be executable, as an installed one would be.
    fs::permissions(program_, fs::perms(0755));
    // Written again before each test, so every case downloads the same new program.
    standin_->put("tasklark", kNew);
  }

  // The transport trusts only the test authority. program points at the temporary copy,
  // start_check does nothing, and restart only counts calls, so no real process is replaced or
  // started.
  UpdateEnvironment env(const std::string& endpoint_path) {
    UpdateEnvironment e;
    e.settings = {
        {standin_->base() + endpoint_path}, key_->public_key(), "0.83.0", update::current_target()};
    e.transport = program_transport({standin_->ca_file()});
    e.program = [this]() -> shell::Result<fs::path> { return program_; };
    e.start_check = [](const fs::path&) -> shell::Result<void> { return {}; };
    e.restart = [this](const fs::path&) -> shell::Result<void> {
      ++restarts_;
      return {};
    };
    // A one-second stall limit keeps stalled cases quick and sets the "1000 ms" in their expected
    // text.
    e.settings.stall = 1s;
    return e;
  }
  fs::path marker() const { return dir_.path() / ".show-changelog"; }

  TempDir dir_;
  fs::path program_;
  int restarts_ = 0;
};

struct Served {
  const char* name;
  std::function<std::string()> manifest;  // empty: the endpoint answers a status instead
  std::string path;
  std::string expected;  // "true", "false" or the failure text
};
void PrintTo(const Served& c, std::ostream* out) { *out << c.name; }

class StandinChecks : public Standin, public testing::WithParamInterface<Served> {};

TEST_P(StandinChecks, AnswerAsTheManifestSays) {
  std::string path = GetParam().path;
  // With a manifest, the case writes it as <name>.json and asks for it under /files/; otherwise
  // the case's path makes the server answer with a bare status.
  if (GetParam().manifest) {
    standin_->put(std::string(GetParam().name) + ".json", GetParam().manifest());
    path = "/files/" + std::string(GetParam().name) + ".json";
  }
  auto found = check_for_updates(env(path));
  // A failure yields its text; a success yields whether an update was found.
  EXPECT_EQ(found ? (*found ? "true" : "false") : found.error(), GetParam().expected);
}

// Status 204 means no update, while 404 is an error. The kind key here is "-bin", because the
// current target's bundle type is bin. A foreign key's error lists this machine's two keys, kind
// first.
INSTANTIATE_TEST_SUITE_P(
    Table, StandinChecks,
    testing::Values(
        Served{"no_content", {}, "/status/204", "false"},
        Served{
            "not_found", {}, "/status/404", "Could not fetch a valid release JSON from the remote"},
        Served{
            "newer",
            [] { return R"({"version":"0.84.0",)" + platforms(here(), "/files/tasklark") + "}"; },
            "", "true"},
        Served{
            "leading_v",
            [] { return R"({"version":"v0.84.0",)" + platforms(here(), "/files/tasklark") + "}"; },
            "", "true"},
        Served{
            "equal",
            [] { return R"({"version":"0.83.0",)" + platforms(here(), "/files/tasklark") + "}"; },
            "", "false"},
        Served{"lower",
               [] { return R"({"version":"0.9.0",)" + platforms(here(), "/files/tasklark") + "}"; },
               "", "false"},
        Served{"name_for_version",
               [] { return R"({"name":"0.84.0",)" + platforms(here(), "/files/tasklark") + "}"; },
               "", "true"},
        Served{"kind_key",
               [] {
                 return R"({"version":"0.84.0",)" + platforms(here() + "-bin", "/files/tasklark") +
                        "}";
               },
               "", "true"},
        Served{"only_a_foreign_key",
               [] {
                 return R"({"version":"0.84.0",)" + platforms("windows-x86_64", "/files/tasklark") +
                        "}";
               },
               "",
               "None of the fallback platforms `[\"" + here() + "-bin\", \"" + here() +
                   "\"]` were found in the response `platforms` object"},
        Served{"no_url", [] { return std::string(R"({"version":"0.84.0","signature":"s"})"); }, "",
               "the `url` field was not set on the updater response"},
        Served{"no_signature",
               [] { return R"({"version":"0.84.0","url":")" + standin_->base() + "/x\"}"; }, "",
               "the `signature` field was not set on the updater response"},
        Served{"not_json", [] { return std::string("no json here"); }, "",
               "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error "
               "while parsing value - invalid literal; last read: 'no'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Standin, AnUpdateIsInstalled) {
  standin_->put("update.json",
                R"({"version":"0.84.0",)" + platforms(here(), "/files/tasklark") + "}");
  // Runs check, download, verification, replacement and restart in one call.
  auto done = perform_update(app(), env("/files/update.json"));
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_EQ(read_file(program_), kNew);
  // The marker holds the version that ran before the update.
  EXPECT_EQ(read_file(marker()), "0.83.0");
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(fake().exit_status(), 0);
}

// A manifest that stops coming fails the check once no byte has come for the stall limit.
TEST_F(Standin, AStalledManifestFailsTheCheck) {
  standin_->put("stalled.json",
                R"({"version":"0.84.0",)" + platforms(here(), "/files/tasklark") + "}");
  auto found = check_for_updates(env("/stall/stalled.json"));
  ASSERT_FALSE(found.ok());
  EXPECT_TRUE(found.error().ends_with("no byte for 1000 ms")) << found.error();
}

struct Download {
  const char* name;
  std::string package_path;
  std::string error_start;  // how the failure text begins
};
void PrintTo(const Download& c, std::ostream* out) { *out << c.name; }

class StandinDownloads : public Standin, public testing::WithParamInterface<Download> {};

TEST_P(StandinDownloads, FailAndChangeNothing) {
  standin_->put("failing.json",
                R"({"version":"0.84.0",)" + platforms(here(), GetParam().package_path) + "}");
  // Timed to show that stalls and redirects end within the one-second limit and do not hang.
  const auto started = std::chrono::steady_clock::now();
  auto done = perform_update(app(), env("/files/failing.json"));
  ASSERT_FALSE(done.ok());
  // An empty error_start matches any text, for cases whose message depends on the client.
  EXPECT_TRUE(done.error().starts_with(GetParam().error_start)) << done.error();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  // After a failure, the old program is in place, the marker still holds "0.83.0", and the folder
  // holds only these two files, so no partial download is left behind.
  EXPECT_EQ(read_file(program_), kOld);
  EXPECT_EQ(read_file(marker()), "0.83.0");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2);
  // No exit was asked for, so the running program goes on.
  EXPECT_EQ(fake().exit_status(), std::nullopt);
}

// A 404 package, a stalled package, and a redirect that leaves HTTPS must each fail before
// anything is replaced.
INSTANTIATE_TEST_SUITE_P(
    Table, StandinDownloads,
    testing::Values(Download{"not_found", "/status/404",
                             "Download request failed with status: 404 Not Found"},
                    Download{"stalled", "/stall/tasklark", ""},
                    Download{"redirect_off_https", "/redirect/files/tasklark", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The test program's build settings are read once from the environment, at the first call: the
// host's setup already makes one, so they are set before it (CTest runs each test in its own
// process).
class StandinSettings : public Standin {
 protected:
  // /status/204 answers no content, so the build's endpoint always reports that no update exists.
  void SetUp() override {
    ::setenv("TASKLARK_TEST_UPDATE_ENDPOINT", (standin_->base() + "/status/204").c_str(), 1);
    ::setenv("TASKLARK_TEST_CA_FILE", standin_->ca_file().c_str(), 1);
    // Only after the variables are set, because building the host reads them.
    Standin::SetUp();
  }
};

// The page's calls reach the commands with the test program's build settings.
TEST_F(StandinSettings, ThePageReachesTheCommandsWithTheBuildSettings) {
  // No update is found, no changelog flag is set, and perform_update finds nothing to do; it
  // returns null and the program exits with status 0.
  EXPECT_EQ(command("check_for_updates"), testing_support::ok(false));
  EXPECT_EQ(command("get_show_changelog_flag"), testing_support::ok(""));
  EXPECT_EQ(command("perform_update"), testing_support::ok(nullptr));
  EXPECT_EQ(fake().exit_status(), 0);
}

}  // namespace
}  // namespace tasklark::host
