/*
 * Tests check_replaceable, which decides whether the program's folder can be changed, and
 * cannot_replace_text, which words the reason when it cannot. A temporary folder of the user's own
 * must pass and leave only the program behind. A folder made immutable must fail with the full
 * sentence, and a missing folder must be named. For each listed errno, the text must name the
 * folder without the system's message or number.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support.hpp"
#include "tasklark/host/replaceable.hpp"

namespace {

using tasklark::host::cannot_replace_text;
using tasklark::host::check_replaceable;
using tasklark::update::testing_support::TempDir;
namespace fs = std::filesystem;

// Counts direct entries only. Tests use it to show that the check leaves no trial file beside the
// program.
std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// The immutable flag refuses every change to the folder, also to root, as a system folder or a
// read-only disk refuses a user.
bool set_immutable(const fs::path& folder, bool on) {
  // O_DIRECTORY makes the open fail unless the path is a directory.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The flags are read first so that only FS_IMMUTABLE_FL changes and every other attribute bit is
  // kept.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Setting this flag needs privilege and filesystem support; without them the call fails and
    // the caller skips.
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

TEST(Replaceable, AFolderOfTheUsersOwnLeavesNothingBehind) {
  TempDir dir;
  tasklark::update::testing_support::write_file(dir.path() / "tasklark", "program");
  const auto checked = check_replaceable(dir.path() / "tasklark");
  ASSERT_TRUE(checked.ok()) << checked.error();
  // Only the program itself: nothing the check made is left over.
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(Replaceable, AFolderThatRefusesChangesSaysSoInWords) {
  TempDir dir;
  tasklark::update::testing_support::write_file(dir.path() / "tasklark", "program");
  if (!set_immutable(dir.path(), true)) GTEST_SKIP() << "the immutable flag cannot be set here";
  const auto checked = check_replaceable(dir.path() / "tasklark");
  // Cleared before the assertions, since a failing ASSERT returns at once and TempDir could not
  // then remove the folder.
  set_immutable(dir.path(), false);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "tasklark cannot replace itself: you may not change the files in " +
                                 dir.path().string() +
                                 ". Update it the way it was installed, or install it for yourself "
                                 "under ~/.local, where it updates itself.");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(Replaceable, AGoneFolderIsNamed) {
  // A folder under the root that does not exist, so the text must say the folder is gone rather
  // than refused.
  const auto checked = check_replaceable("/nonexistent-tasklark-folder/tasklark");
  ASSERT_FALSE(checked.ok());
  EXPECT_NE(checked.error().find("its folder /nonexistent-tasklark-folder is gone"),
            std::string::npos);
}

// Every reason in words: never the system's own error text or number.
TEST(Replaceable, NoReasonIsARawSystemError) {
  // Covers permission, read-only, space, quota, missing-path, I/O and link-loop errors; each must
  // get worded text that names the folder.
  for (const int error : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT, ENOENT, ENOTDIR, EIO, ELOOP}) {
    const std::string text = cannot_replace_text("/usr/bin", error);
    SCOPED_TRACE(std::strerror(error));
    EXPECT_TRUE(text.starts_with("tasklark cannot replace itself: ")) << text;
    EXPECT_NE(text.find("/usr/bin"), std::string::npos) << text;
    EXPECT_EQ(text.find(std::strerror(error)), std::string::npos) << text;
    EXPECT_EQ(text.find(std::to_string(error)), std::string::npos) << text;
  }
}

}  // namespace
