// The update commands on the fake shell, with the endpoint scripted and the program a file in a
// temporary folder.

#include "tasklark/host/update_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_fixture.hpp"
#include "support.hpp"

namespace tasklark::host {
namespace {

using update::testing_support::MinisignKey;
using update::testing_support::read_file;
using update::testing_support::TempDir;
using update::testing_support::write_file;
using update::testing_support::zip_of;
namespace fs = std::filesystem;

// Both are x86_64 ELF headers that differ only in their trailing text, so either one passes the
// format check. Reading the program file then tells which of the two is installed.
const std::string kOld = update::testing_support::x86_64_program(" old program");
const std::string kNew = update::testing_support::x86_64_program(" new program");

// Each test gets its own minisign key and folder. The program file starts as kOld with mode 0755.
// The scripted endpoint, start-up check and restart record what an update asks of them, so the
// tests can assert on the order of steps.
class UpdateCommands : public testing_support::HostTest {
 public:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing minisign stops here
    // instead of failing every signature check later.
    ASSERT_TRUE(key_.ok()) << "minisign -G failed";
    build_and_start();
    // The program sits in the fixture's own temporary folder, so kept copies and the marker land
    // beside it, where kept_files and files_in_folder can see them.
    program_ = dir_.path() / "tasklark";
    write_file(program_, kOld);
    fs::permissions(program_, fs::perms(0755));
  }

  // The endpoint: the manifest (or a status without one), then the package.
  void serve(long manifest_status, std::string version, std::string package,
             long package_status = 200) {
    // The package is signed with this fixture's key as soon as it is served. Tests that want a
    // mismatched signature overwrite signature_ after calling serve.
    manifest_status_ = manifest_status;
    version_ = std::move(version);
    package_ = std::move(package);
    package_status_ = package_status;
    signature_ = key_.sign(package_);
  }

  UpdateEnvironment env() {
    UpdateEnvironment e;
    // The running version is 0.83.0, and served versions are compared with it. 0.83.0 is not
    // newer, while v0.84.0 is.
    e.settings = {{"https://updates.test/latest.json"},
                  key_.public_key(),
                  "0.83.0",
                  {"linux", "x86_64", "unknown"}};
    // Every request URL is appended to asked_. The manifest URL is answered from manifest_status_
    // and version_. Any other URL is treated as the package download and answered from
    // package_status_ and package_.
    e.transport = [this](const net::Request& request) -> net::Outcome {
      asked_.push_back(request.url);
      if (request.url == "https://updates.test/latest.json") {
        const nlohmann::json manifest{
            {"version", version_},
            {"platforms",
             {{"linux-x86_64",
               {{"url", "https://updates.test/package"}, {"signature", signature_}}}}}};
        // A status other than 200 comes with an empty body. A 204 means no update is offered,
        // while a 404 makes check_for_updates fail with the fetch error.
        return net::Response{manifest_status_, {}, manifest_status_ == 200 ? manifest.dump() : ""};
      }
      return net::Response{package_status_, {}, package_status_ == 200 ? package_ : ""};
    };
    e.program = [this]() -> shell::Result<fs::path> { return program_; };
    // The downloaded file arrives here before any swap. Its bytes are recorded, and the program
    // file must still hold kOld, so an install that replaced the program before this check fails
    // the test.
    e.start_check = [this](const fs::path& file) -> shell::Result<void> {
      checked_.push_back(read_file(file));
      EXPECT_EQ(read_file(program_), kOld) << "replaced before its start-up check";
      return start_check_;
    };
    // The new program's page takes the marker once it has come up.
    e.restart = [this](const fs::path& program) -> shell::Result<void> {
      // Captures the state at the moment the new program is started: how many times the instance
      // had been released, the program file's bytes, and the kept old copies.
      restarted_.push_back(program);
      released_while_starting_ = fake().calls("app:release_instance").size();
      program_while_starting_ = read_file(program_);
      kept_while_starting_ = kept_files();
      // With comes_up_ false, restart fails with this message, and perform_update is expected to
      // add "; this version was put back".
      if (!comes_up_) return shell::fail("the new version stopped while starting: exit status 1");
      // Deleting the marker stands for the new program having taken it. A successful update
      // therefore leaves only the program file in the folder.
      fs::remove(marker());
      return {};
    };
    return e;
  }

  // The contents of the files an install keeps beside the program.
  std::vector<std::string> kept_files() const {
    // Kept old programs are found by the ".tasklark.old-" prefix alone, without the full
    // leftover-name rules.
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      if (entry.path().filename().string().starts_with(".tasklark.old-"))
        kept.push_back(read_file(entry.path()));
    return kept;
  }

  fs::path marker() const { return dir_.path() / ".show-changelog"; }
  // Counts every entry in the folder, so an extra staged, kept or marker file shows up as a wrong
  // count.
  std::size_t files_in_folder() const {
    return std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator());
  }

  MinisignKey key_;
  TempDir dir_;
  fs::path program_;
  // The default of 204 means an endpoint never set up by serve offers no update.
  long manifest_status_ = 204;
  std::string version_ = "0.84.0";
  std::string package_;
  long package_status_ = 200;
  std::string signature_;
  std::vector<std::string> asked_;
  // The default result lets the start-up check pass. Tests set a failure here to stop an install
  // after its download.
  shell::Result<void> start_check_;
  bool comes_up_ = true;
  std::vector<std::string> checked_;
  std::vector<fs::path> restarted_;
  std::string program_while_starting_;
  std::vector<std::string> kept_while_starting_;
  std::size_t released_while_starting_ = 0;
};

TEST_F(UpdateCommands, CheckAnswersWhetherANewerVersionIsOffered) {
  serve(204, "", kNew);
  EXPECT_EQ(*check_for_updates(env()), false);
  serve(200, "0.83.0", kNew);
  EXPECT_EQ(*check_for_updates(env()), false);
  serve(200, "v0.84.0", kNew);
  EXPECT_EQ(*check_for_updates(env()), true);
  serve(404, "", kNew);
  EXPECT_EQ(check_for_updates(env()).error(),
            "Could not fetch a valid release JSON from the remote");
}

// With nothing newer, the fake shell records exit status 0, the program keeps kOld, and restart is
// never called.
TEST_F(UpdateCommands, WithoutAnUpdateTheProgramEndsAndWritesNoMarker) {
  serve(204, "", kNew);
  ASSERT_TRUE(perform_update(app(), env()).ok());
  EXPECT_EQ(fake().exit_status(), 0);
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_EQ(read_file(program_), kOld);
  EXPECT_TRUE(restarted_.empty());
}

TEST_F(UpdateCommands, AnUpdateIsCheckedThenReplacesTheProgramAndStartsIt) {
  serve(200, "0.84.0", kNew);
  auto done = perform_update(app(), env());
  ASSERT_TRUE(done.ok()) << done.error();
  // The start-up check ran once, on exactly the downloaded bytes.
  EXPECT_EQ(checked_, std::vector<std::string>{kNew});
  EXPECT_EQ(restarted_, std::vector<fs::path>{program_});
  // The old program stays beside the new one until the new one has come up.
  EXPECT_EQ(program_while_starting_, kNew);
  EXPECT_EQ(kept_while_starting_, std::vector<std::string>{kOld});
  // The new program takes the profile while this copy still runs.
  EXPECT_EQ(released_while_starting_, 1u);
  EXPECT_TRUE(fake().calls("app:reclaim_instance").empty());
  EXPECT_EQ(read_file(program_), kNew);
  EXPECT_EQ(fs::status(program_).permissions(), fs::perms(0755));
  EXPECT_EQ(fake().exit_status(), 0);
  EXPECT_EQ(files_in_folder(), 1u) << "only the program: the new one took the marker";
  EXPECT_EQ(asked_, (std::vector<std::string>{"https://updates.test/latest.json",
                                              "https://updates.test/package"}));
}

// Both "docs/tasklark" and "tasklark-0.84.0/tasklark" end in the program's name, and the first of
// them holds "the manual". The install is expected to take the one holding kNew.
TEST_F(UpdateCommands, AnArchiveGivesItsProgramEntry) {
  serve(
      200, "0.84.0",
      zip_of(
          {{"README", "r"}, {"docs/tasklark", "the manual"}, {"tasklark-0.84.0/tasklark", kNew}}));
  ASSERT_TRUE(perform_update(app(), env()).ok());
  EXPECT_EQ(read_file(program_), kNew);
  EXPECT_EQ(files_in_folder(), 1u);
}

// When the new program fails to come up, kOld returns with its mode. The marker holds the running
// version 0.83.0. No exit status is recorded, so this copy goes on running.
TEST_F(UpdateCommands, ANewProgramThatDoesNotComeUpIsPutBack) {
  serve(200, "0.84.0", kNew);
  comes_up_ = false;
  EXPECT_EQ(perform_update(app(), env()).error(),
            "the new version stopped while starting: exit status 1; this version was put back");
  EXPECT_EQ(program_while_starting_, kNew);
  EXPECT_EQ(read_file(program_), kOld);
  EXPECT_EQ(fs::status(program_).permissions(), fs::perms(0755));
  EXPECT_EQ(read_file(marker()), "0.83.0");
  EXPECT_EQ(files_in_folder(), 2u) << "only the program and the marker";
  EXPECT_EQ(fake().exit_status(), std::nullopt);
  // This copy goes on, and holds its profile again.
  EXPECT_EQ(released_while_starting_, 1u);
  EXPECT_EQ(fake().calls("app:reclaim_instance").size(), 1u);
}

// The two "ours" names have an eight-character suffix. The others differ in suffix length, prefix
// or leading dot. An install that stops at its start-up check still removes only ours.
TEST_F(UpdateCommands, LeftoversOfEarlierInstallsGoAtTheNextOne) {
  serve(200, "0.84.0", kNew);
  start_check_ =
      shell::fail("the new version cannot start here: it did not answer its start-up check");
  const std::vector<std::string> ours{".tasklark.new-AbCdEfGh", ".tasklark.old-12345678"};
  const std::vector<std::string> others{".tasklark.old-1234", ".tasklark.notes",
                                        ".other.new-AbCdEfGh", "tasklark.new-AbCdEfGh"};
  for (const auto& name : ours) write_file(dir_.path() / name, kOld);
  for (const auto& name : others) write_file(dir_.path() / name, "x");
  EXPECT_FALSE(perform_update(app(), env()).ok());
  for (const auto& name : ours) EXPECT_FALSE(fs::exists(dir_.path() / name)) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(dir_.path() / name)) << name;
}

// A second run (a double click) waits for the first; once that one has handed over to the new
// program, it does nothing: a marker written again would show "What's new" at every later start.
TEST_F(UpdateCommands, OnceHandedOverALaterRunDoesNothing) {
  // The second run makes no request at all and triggers no second restart. Only the program file
  // remains.
  serve(200, "0.84.0", kNew);
  ASSERT_TRUE(perform_update(app(), env()).ok());
  asked_.clear();
  ASSERT_TRUE(perform_update(app(), env()).ok());
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(restarted_.size(), 1u);
  EXPECT_EQ(files_in_folder(), 1u);
}

// Each row has a name for the test, an arrange step run after serve(200, "0.84.0", kNew), and the
// exact error expected.
struct Failing {
  const char* name;
  std::function<void(UpdateCommands&)> arrange;
  std::string error;
};
// Lets gtest show a row by its name rather than by its bytes.
void PrintTo(const Failing& c, std::ostream* out) { *out << c.name; }

class FailedUpdates : public UpdateCommands, public testing::WithParamInterface<Failing> {};

// Whatever fails, kOld stays with mode 0755, the marker holds 0.83.0 and is the only other file,
// no exit status is recorded, and no restart happens.
TEST_P(FailedUpdates, KeepTheProgramAndTheMarkerAndKeepRunning) {
  serve(200, "0.84.0", kNew);
  GetParam().arrange(*this);
  EXPECT_EQ(perform_update(app(), env()).error(), GetParam().error);
  EXPECT_EQ(fs::status(program_).permissions(), fs::perms(0755));
  EXPECT_EQ(read_file(program_), kOld);
  EXPECT_EQ(read_file(marker()), "0.83.0");
  EXPECT_EQ(files_in_folder(), 2u) << "nothing of the package was written";
  EXPECT_EQ(fake().exit_status(), std::nullopt);
  EXPECT_TRUE(restarted_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedUpdates,
    testing::Values(
        Failing{"not_found", [](UpdateCommands& t) { t.package_status_ = 404; },
                "Download request failed with status: 404 Not Found"},
        Failing{"another_key",
                [](UpdateCommands& t) { t.signature_ = MinisignKey().sign(t.package_); },
                "The signature was created with a different key than the one provided"},
        Failing{"not_a_program", [](UpdateCommands& t) { t.serve(200, "0.84.0", "MZ installer"); },
                "invalid updater binary format"},
        Failing{"program_of_another_machine",
                [](UpdateCommands& t) {
                  // Machine 183 differs from the 62 that x86_64_program writes, so this header is
                  // a valid ELF for a different machine.
                  t.serve(200, "0.84.0", update::testing_support::elf_program(2, 1, 183, "arm"));
                },
                "invalid updater binary format"},
        Failing{"link_named_like_the_program",
                [](UpdateCommands& t) {
                  // 0120777 is the symbolic-link type with every permission bit set. Its bytes
                  // "/bin/sh" are the link target, and the entry is not taken as the program even
                  // though its name matches.
                  t.serve(200, "0.84.0", zip_of({{"tasklark", "/bin/sh", 0120777}}));
                },
                "binary for the current target not found in the archive"},
        Failing{"fails_its_start_up_check",
                [](UpdateCommands& t) {
                  t.start_check_ = shell::fail(
                      "the new version cannot start here: tasklark: error while loading shared "
                      "libraries: libgone.so.1: cannot open shared object file: No such file or "
                      "directory");
                },
                "the new version cannot start here: tasklark: error while loading shared "
                "libraries: libgone.so.1: cannot open shared object file: No such file or "
                "directory"},
        Failing{"archive_without_the_program",
                [](UpdateCommands& t) {
                  t.serve(200, "0.84.0", zip_of({{"setup.exe", "MZ"}}));
                },
                "binary for the current target not found in the archive"}),
    [](const auto& info) { return std::string(info.param.name); });

// The signature covers kNew. Flipping bit 0 of byte 6, which elf_program sets to 1, changes the
// package under that signature, which gives a different error than a signature from another key.
TEST_F(UpdateCommands, AChangedByteFailsTheSignature) {
  serve(200, "0.84.0", kNew);
  const std::string signature = signature_;
  package_ = kNew;
  package_[6] ^= 1;
  signature_ = signature;
  EXPECT_EQ(perform_update(app(), env()).error(), "The signature verification failed");
  EXPECT_EQ(read_file(program_), kOld);
}

// Installed where the user may not write (a system folder): said in words, before the download.
TEST_F(UpdateCommands, AFolderThatCannotBeWrittenChangesNothing) {
  serve(200, "0.84.0", kNew);
  // Mode 0555 takes write permission away from everyone on the folder.
  fs::permissions(dir_.path(), fs::perms(0555));
  // Root writes anywhere it has a mode for; sysfs refuses even root.
  const bool root = ::access(dir_.path().c_str(), W_OK) == 0;
  // As root, access reports the folder writable despite 0555, so the program is moved under
  // /sys/kernel instead. The file checks below then apply only when not running as root.
  if (root) program_ = "/sys/kernel/tasklark";
  auto done = perform_update(app(), env());
  // The error names the program's folder, and the update stops before any restart.
  EXPECT_EQ(done.error(), "tasklark cannot replace itself: you may not change the files in " +
                              program_.parent_path().string() +
                              ". Update it the way it was installed, or install it for yourself "
                              "under ~/.local, where it updates itself.");
  if (!root) {
    EXPECT_EQ(read_file(program_), kOld);
    EXPECT_EQ(files_in_folder(), 1u);
  }
  EXPECT_EQ(fake().exit_status(), std::nullopt);
  EXPECT_TRUE(restarted_.empty());
}

TEST_F(UpdateCommands, TheFlagIsTheMarkerOnce) {
  // The stored text is trimmed to "0.80.0". A second read finds the marker gone and gives an empty
  // flag. A program path with no parent folder fails with "no parent".
  write_file(marker(), " 0.80.0\n");
  EXPECT_EQ(*get_show_changelog_flag(env()), "0.80.0");
  EXPECT_EQ(*get_show_changelog_flag(env()), "");
  UpdateEnvironment no_folder = env();
  no_folder.program = []() -> shell::Result<fs::path> { return fs::path("tasklark"); };
  EXPECT_EQ(get_show_changelog_flag(no_folder).error(), "no parent");
}

}  // namespace
}  // namespace tasklark::host
