// The start-up check of a new program file and the wait for an installed program to come up, with
// real processes: small scripts, and copies of a system program that the loader or the kernel
// refuses.

#include "tasklark/host/update_start.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "support.hpp"

namespace tasklark::host {
namespace {

using update::testing_support::read_file;
using update::testing_support::TempDir;
using update::testing_support::write_file;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes the bytes first and then sets mode 0755, so the file can be run as a program whatever
// mode the write gave it; returning the path lets a call sit inside the expression that uses it.
fs::path executable(const fs::path& path, const std::string& bytes) {
  write_file(path, bytes);
  fs::permissions(path, fs::perms(0755));
  return path;
}

// A copy of a system program with one change: the loader or the kernel refuses it.
std::string system_program_with(const std::function<void(std::string&)>& change) {
  // Starts from a real program for this machine, so each refusal comes from the one byte change
  // and not from a broken file.
  std::string bytes = read_file("/bin/true");
  change(bytes);
  return bytes;
}

// The program is a function, so the bytes are made when each test runs rather than when the table
// is built; this matters for rows that read /bin/true.
struct Check {
  const char* name;
  std::function<std::string()> program;
  std::string error;  // empty: it passes; else how the failure text begins
};
// Makes Google Test show a row by its name instead of dumping the struct's bytes.
void PrintTo(const Check& c, std::ostream* out) { *out << c.name; }

class StartChecks : public testing::TestWithParam<Check> {};

// A failing row is matched by prefix only, so the tail of a message (the loader's wording after
// the library name, for example) may vary.
TEST_P(StartChecks, PassOnlyAProgramThatAnswers) {
  TempDir dir;
  const fs::path file = executable(dir.path() / ".tasklark.new-AbCdEfGh", GetParam().program());
  auto checked = check_program_starts(file, 2s);
  if (GetParam().error.empty()) {
    EXPECT_TRUE(checked.ok()) << checked.error();
  } else {
    ASSERT_FALSE(checked.ok());
    EXPECT_TRUE(checked.error().starts_with(GetParam().error)) << checked.error();
  }
}

const std::string kRefused = "the new version cannot start here: ";

// The hang row expects "within 2 s" because the test passes a 2 s limit; the row that prints only
// when its first argument is --version passes, which shows the check asks with that argument.
INSTANTIATE_TEST_SUITE_P(
    Table, StartChecks,
    testing::Values(
        Check{"answers", [] { return std::string("#!/bin/sh\necho \"tasklark 0.84.0\"\n"); }, ""},
        Check{"asked_the_version",
              [] { return std::string("#!/bin/sh\n[ \"$1\" = --version ] && echo tasklark 1\n"); },
              ""},
        Check{"another_program",
              [] { return std::string("#!/bin/sh\necho \"true (GNU coreutils) 9.1\"\n"); },
              kRefused + "it did not answer its start-up check"},
        Check{"says_why_it_failed",
              [] { return std::string("#!/bin/sh\necho \"tasklark: no display\" >&2\nexit 1\n"); },
              kRefused + "tasklark: no display"},
        Check{"fails_silently", [] { return std::string("#!/bin/sh\nexit 3\n"); },
              kRefused + "its start-up check ended with exit status 3"},
        Check{"killed", [] { return std::string("#!/bin/sh\nkill -SEGV $$\n"); },
              kRefused + "its start-up check ended with signal 11 (Segmentation fault)"},
        Check{"hangs", [] { return std::string("#!/bin/sh\nexec sleep 30\n"); },
              kRefused + "it did not answer its start-up check within 2 s"},
        Check{"not_a_program", [] { return std::string(64, 'x'); }, kRefused + "Exec format error"},
        // The loader's own words for a library this machine does not have.
        Check{"needs_a_missing_library",
              [] {
                return system_program_with([](std::string& b) {
                  // The search string has length 10, so it includes the terminating NUL and
                  // matches only the complete name "libc.so.6".
                  const auto at = b.find(std::string("libc.so.6\0", 10));
                  // Changing the fourth character gives "libq.so.6", a name the loader then fails
                  // to find.
                  if (at != std::string::npos) b[at + 3] = 'q';
                });
              },
              kRefused + "tasklark: error while loading shared libraries: libq.so.6"},
        Check{"another_machine",
              [] {
                return system_program_with([](std::string& b) {
                  b[18] = static_cast<char>(183);  // e_machine: aarch64
                  b[19] = 0;
                });
              },
              kRefused + "Exec format error"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each script first writes its own process id to a file in the directory, so a test can still
// check on the process after the call returns.
class ComingUp : public testing::Test {
 protected:
  fs::path script(const std::string& body) {
    return executable(dir_.path() / "tasklark",
                      "#!/bin/sh\necho $$ > " + (dir_.path() / "pid").string() + "\n" + body);
  }
  // The marker is a real file; the readiness tests turn on whether the started program removes it.
  fs::path ready() {
    write_file(dir_.path() / ".show-changelog", "0.83.0");
    return dir_.path() / ".show-changelog";
  }
  // Signal 0 only checks that the process exists. An empty pid file, meaning the script never ran,
  // counts as not running.
  bool still_runs() {
    const std::string pid = read_file(dir_.path() / "pid");
    return !pid.empty() && ::kill(std::stoi(pid), 0) == 0;
  }
  TempDir dir_;
};

TEST_F(ComingUp, IsTakingTheMarkerWithTheSameArguments) {
  // Removes the marker only when called with --hidden and the marker path, then stays alive for 1
  // s, so success comes from the marker being taken and not from the program ending.
  const fs::path program = script("[ \"$1\" = --hidden ] && rm \"$2\"\nexec sleep 1\n");
  const fs::path marker = ready();
  auto up = start_until_ready(program, {"tasklark", "--hidden", marker.string()}, marker, 5s);
  EXPECT_TRUE(up.ok()) << up.error();
}

TEST_F(ComingUp, FailsWhenTheProgramEnds) {
  // The script ends before touching the marker, so the call reports the exit status instead of
  // waiting out its 5 s.
  const fs::path program = script("exit 4\n");
  EXPECT_EQ(start_until_ready(program, {"tasklark"}, ready(), 5s).error(),
            "the new version stopped while starting: exit status 4");
}

TEST_F(ComingUp, FailsOneStepPastItsLimitAndEndsTheProgram) {
  const fs::path program = script("exec sleep 30\n");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(start_until_ready(program, {"tasklark"}, ready(), 300ms).error(),
            "the new version did not come up within 300 ms");
  // Finishing well under 5 s shows the call stopped at its 300 ms limit and did not wait for the
  // 30 s sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_FALSE(still_runs());
}

}  // namespace
}  // namespace tasklark::host
