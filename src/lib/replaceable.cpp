/*
 * Tells whether the program's folder accepts new files, which replacing the program in place
 * needs. A refusal is worded for the user from the errno.
 */
#include "tasklark/host/replaceable.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace tasklark::host {

std::string cannot_replace_text(const std::filesystem::path& folder, int error) {
  std::string why;
  switch (error) {
    case EACCES:
    case EPERM:
      why = "you may not change the files in " + folder.string();
      break;
    case EROFS:
      why = folder.string() + " is on a read-only disk";
      break;
    case ENOSPC:
    case EDQUOT:
      why = "there is no space left for the new version in " + folder.string();
      break;
    case ENOENT:
    case ENOTDIR:
      why = "its folder " + folder.string() + " is gone";
      break;
    default:
      // Any errno not listed above gets this general wording.
      why = "nothing can be written to " + folder.string();
  }
  return "tasklark cannot replace itself: " + why +
         ". Update it the way it was installed, or install it for yourself under ~/.local, where "
         "it "
         "updates itself.";
}

// First tries an unnamed O_TMPFILE in the folder. Where that kind of open is refused, a named
// probe with a random suffix is created exclusively and unlinked at once. The errno of the open
// that failed picks the text.
shell::Result<void> check_replaceable(const std::filesystem::path& program) {
  const std::filesystem::path folder = program.parent_path();
  // A file without a name where the file system has them: nothing is left behind by a kill.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    const auto probe =
        folder / (".tasklark-write-check-" + std::to_string(std::random_device{}() % 1000000));
    fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::unlink(probe.c_str());
  }
  if (fd < 0) return shell::fail(cannot_replace_text(folder, errno));
  ::close(fd);
  return {};
}

}  // namespace tasklark::host
