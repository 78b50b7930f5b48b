/*
 * Tests the shell's file writing in a temporary folder on the real disk. write_file_atomically
 * must leave the whole new contents under the target name, with the mode the case calls for, and
 * must not touch the process umask; on failure the old file stays, with no temporary file and no
 * extra descriptor. umask and fsync are defined here with C linkage so that calls can be counted
 * and an fsync made to fail with EIO. Later tests judge a page's path with resolve_write_path,
 * then write it with write_judged_file while folders and files are swapped for links out of home,
 * either between the two steps or by a racing thread; nothing may land in the outside folder.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tasklark/shell/bridge.hpp>
#include <tasklark/shell/files.hpp>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ts = tasklark::shell;
namespace fs = std::filesystem;

// The process umask and fsync, seen from the code under test: calls are counted, and fsync can be
// made to fail, which no disk here does on demand.
namespace {
std::atomic<int> umask_calls{0};
std::atomic<int> fsyncs_to_fail{0};
}  // namespace

// Counts the call, then sets the real mask through the raw system call and returns the previous
// one.
extern "C" mode_t umask(mode_t mask) noexcept {
  ++umask_calls;
  return static_cast<mode_t>(syscall(SYS_umask, mask));
}

// While fsyncs_to_fail is positive, each call uses up one failure and returns -1 with EIO, without
// syncing.
extern "C" int fsync(int fd) {
  if (fsyncs_to_fail > 0) {
    --fsyncs_to_fail;
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  // lstat describes a link itself rather than its target; only the permission bits are kept, and 0
  // means the path could not be read.
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The directory iterator holds a descriptor of its own while counting, but it does so on every
// call, so two counts still compare.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A fresh folder on the real disk, standing for the user's home.
struct TemporaryHome : testing::Test {
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tasklark-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = fs::canonical(pattern);
    home = root / "home";
    outside = root / "outside";
    fs::create_directories(home / "docs");
    fs::create_directories(outside);
    // Each test starts from a known umask of 022, and the previous mask is put back in TearDown.
    saved_umask = ::umask(022);
    umask_calls = 0;
  }
  void TearDown() override {
    ::umask(saved_umask);
    fs::remove_all(root);
  }
  // Sets the mode explicitly, so the file's mode does not depend on the umask.
  static void put(const fs::path& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    fs::permissions(path, static_cast<fs::perms>(mode));
  }

  fs::path root, home, outside;
  mode_t saved_umask = 022;
};

struct ModeCase {
  const char* name;
  ts::FileMode mode;
  mode_t umask;
  // The file already there, if any.
  std::optional<mode_t> existing;
  mode_t expected;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << std::oct << "umask 0" << c.umask;
  if (c.existing)
    *out << ", over a 0" << *c.existing << " file";
  else
    *out << ", new file";
  *out << (c.mode == ts::FileMode::OwnerOnly ? ", owner only" : "") << std::dec;
}

class FileModes : public TemporaryHome, public testing::WithParamInterface<ModeCase> {};

TEST_P(FileModes, WholeFileWithTheRightModeAndTheUmaskUntouched) {
  const ModeCase& c = GetParam();
  const fs::path target = home / "docs/todos.json";
  // The old contents are longer than "[1]", so old bytes left behind the new ones would fail the
  // read check.
  if (c.existing) put(target, "the old and longer contents", *c.existing);
  ::umask(c.umask);
  // Reset after the test's own call, so only calls made by the write are counted.
  umask_calls = 0;

  ASSERT_TRUE(ts::write_file_atomically(target.string(), "[1]", c.mode));

  EXPECT_EQ(read(target), "[1]");
  EXPECT_EQ(mode_of(target), c.expected) << std::oct << mode_of(target);
  // Only the target is left in the folder, with no temporary file beside it.
  EXPECT_EQ(names_in(home / "docs"), std::vector<std::string>{"todos.json"});
  EXPECT_EQ(umask_calls, 0) << "the write changed the process umask";
  // umask returns the previous mask, which must still be the case's own.
  EXPECT_EQ(::umask(c.umask), c.umask);
}

// For Usual, a new file gets 0666 less the umask (022 gives 0644, 077 gives 0600) and an existing
// file keeps its mode; OwnerOnly always gives 0600.
INSTANTIATE_TEST_SUITE_P(
    Table, FileModes,
    testing::Values(
        ModeCase{"NewFileTakesTheUmask", ts::FileMode::Usual, 022, std::nullopt, 0644},
        ModeCase{"NewFileUnderAStrictUmask", ts::FileMode::Usual, 077, std::nullopt, 0600},
        ModeCase{"NewFileUnderNoUmask", ts::FileMode::Usual, 0, std::nullopt, 0666},
        ModeCase{"OwnerOnlyFileStaysOwnerOnly", ts::FileMode::Usual, 022, 0600, 0600},
        ModeCase{"GroupReadableFileStaysSo", ts::FileMode::Usual, 022, 0640, 0640},
        ModeCase{"ExecutableFileStaysSo", ts::FileMode::Usual, 022, 0755, 0755},
        ModeCase{"WideFileStaysWideUnderAStrictUmask", ts::FileMode::Usual, 077, 0666, 0666},
        ModeCase{"NewPrivateFile", ts::FileMode::OwnerOnly, 0, std::nullopt, 0600},
        ModeCase{"PrivateOverAWiderFile", ts::FileMode::OwnerOnly, 022, 0644, 0600}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The program runs with an owner-only umask of its own; what the user saves still follows theirs.
TEST_F(TemporaryHome, NewFilesTheUserSavesTakeTheUsersUmask) {
  ::umask(077);
  // New files should take this remembered 022, not the process's own 077.
  ts::remember_user_umask(022);
  const fs::path saved = home / "docs/export.json";
  const fs::path kept = home / "docs/kept.json";
  put(kept, "old", 0640);
  ASSERT_TRUE(ts::write_file_atomically(saved.string(), "[1]"));
  ASSERT_TRUE(ts::write_file_atomically(kept.string(), "[1]"));
  ASSERT_TRUE(
      ts::write_file_atomically((home / "docs/private").string(), "x", ts::FileMode::OwnerOnly));
  {
    // What the program starts (the browser, its next version) gets the user's umask.
    const ts::UserUmask started;
    EXPECT_EQ(::umask(022), 022u);
  }
  EXPECT_EQ(::umask(077), 077u);
  // Forgotten again, so later tests see only the process umask.
  ts::remember_user_umask(std::nullopt);
  EXPECT_EQ(mode_of(saved), 0644u) << std::oct << mode_of(saved);
  EXPECT_EQ(mode_of(kept), 0640u);
  EXPECT_EQ(mode_of(home / "docs/private"), 0600u);
}

TEST_F(TemporaryHome, FailedWritesLeaveNoDescriptorNorTemporaryFile) {
  const fs::path target = home / "docs/todos.json";
  put(target, "old", 0600);
  const std::size_t before = open_descriptors();

  // A single failed fsync is enough to fail the write, and the error text is the path followed by
  // the system's text for EIO.
  fsyncs_to_fail = 1;
  const auto failed = ts::write_file_atomically(target.string(), "new");
  fsyncs_to_fail = 0;
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), target.string() + ": Input/output error");
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(names_in(home / "docs"), std::vector<std::string>{"todos.json"});

  // A missing parent folder gives the path followed by the ENOENT text.
  const auto missing = ts::write_file_atomically((home / "nowhere/todos.json").string(), "new");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            (home / "nowhere/todos.json").string() + ": No such file or directory");
  // A folder standing at the target's name is refused, and the folder stays with nothing new
  // beside it.
  fs::create_directory(home / "docs/folder.json");
  EXPECT_FALSE(ts::write_file_atomically((home / "docs/folder.json").string(), "new"));
  EXPECT_EQ(names_in(home / "docs"), (std::vector<std::string>{"folder.json", "todos.json"}));
  EXPECT_EQ(open_descriptors(), before);
}

// The page's write: judged by the scope, then written. What changes in between must not carry the
// file outside the home folder.
struct SwapCase {
  const char* name;
  // Asked by the page, below the home folder.
  const char* asked;
  // Done before judging, then between judging and writing.
  std::function<void(const fs::path&home, const fs::path&outside)> before, between;
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name << " (" << c.asked << ")"; }

class JudgedWrites : public TemporaryHome {
 protected:
  // No picked files, so only the home scope can let a path through.
  std::optional<std::string> judge(const std::string& asked) {
    return ts::resolve_write_path({"$HOME", "$HOME/**"}, home.string(), {}, asked);
  }
  // Every file below the outside folder.
  std::vector<std::string> outside_files() {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(outside))
      if (!entry.is_directory()) found.push_back(entry.path().string());
    return found;
  }
};

class ChangedAfterTheCheck : public JudgedWrites, public testing::WithParamInterface<SwapCase> {};

TEST_P(ChangedAfterTheCheck, NeverLandsOutside) {
  const SwapCase& c = GetParam();
  if (c.before) c.before(home, outside);
  // Judging has to pass before anything is swapped; the change then comes between judging and
  // writing.
  const auto judged = judge((home / c.asked).string());
  ASSERT_TRUE(judged) << "refused already when judged";
  c.between(home, outside);

  const auto written = ts::write_judged_file(*judged, "[]");

  // Either way nothing lands outside: the file is written as a regular file at the judged path,
  // not a link, or the write is refused with this text.
  EXPECT_EQ(outside_files(), std::vector<std::string>{});
  if (written) {
    EXPECT_EQ(read(*judged), "[]");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*judged)));
  } else {
    EXPECT_NE(written.error().find(" is a link, not the folder that was checked"),
              std::string::npos)
        << written.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedAfterTheCheck,
    testing::Values(SwapCase{"FolderSwappedForALinkOut", "docs/a.json", nullptr,
                             [](const fs::path& home, const fs::path& outside) {
                               fs::rename(home / "docs", home / "docs-before");
                               fs::create_directory_symlink(outside, home / "docs");
                             }},
                    SwapCase{"UpperFolderSwappedForALinkOut", "docs/deep/a.json",
                             [](const fs::path& home, const fs::path& outside) {
                               // deep exists both in docs and outside, so after the swap docs/deep
                               // leads into outside.
                               fs::create_directory(home / "docs/deep");
                               fs::create_directory(outside / "deep");
                             },
                             [](const fs::path& home, const fs::path& outside) {
                               fs::rename(home / "docs", home / "docs-before");
                               fs::create_directory_symlink(outside, home / "docs");
                             }},
                    SwapCase{"DanglingLinkWhoseTargetAppears", "later/a.json",
                             [](const fs::path& home, const fs::path& outside) {
                               // When judged, the link points at a folder that does not exist yet;
                               // the folder appears before the write.
                               fs::create_directory_symlink(outside / "later", home / "later");
                             },
                             [](const fs::path&, const fs::path& outside) {
                               fs::create_directory(outside / "later");
                             }},
                    SwapCase{"FileSwappedForALinkOut", "docs/a.json", nullptr,
                             [](const fs::path& home, const fs::path& outside) {
                               // The target itself becomes a link to a file outside.
                               fs::create_symlink(outside / "a.json", home / "docs/a.json");
                             }}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// A thread swaps the folder for a link and back while the page's writes run.
TEST_F(JudgedWrites, RacingSwapsNeverLandOutside) {
  const fs::path folder = home / "docs";
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    std::error_code ignored;
    while (!done) {
      // The error_code overloads keep a failed step from throwing in the thread; the loop just
      // goes on swapping until done.
      fs::rename(folder, home / "docs-real", ignored);
      fs::create_directory_symlink(outside, folder, ignored);
      fs::remove(folder, ignored);
      fs::rename(home / "docs-real", folder, ignored);
    }
  });
  int written = 0;
  // Some of the 200 writes may be refused; the written count only shows in a failure message.
  for (int i = 0; i < 200; ++i) {
    const auto judged = judge((folder / "a.json").string());
    if (judged && ts::write_judged_file(*judged, "[]")) ++written;
  }
  done = true;
  swapper.join();
  EXPECT_EQ(outside_files(), std::vector<std::string>{}) << written << " of 200 written";
}

}  // namespace
