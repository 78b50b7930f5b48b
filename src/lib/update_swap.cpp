/*
 * Settles an update's program swap at start-up, using a marker file beside the program whose text
 * names the old program file an install kept. write_swap_marker and drop_swap_marker create and
 * remove the marker, and read_swap_marker accepts it only when it names such an old file.
 * settle_swap runs when the program starts: it takes a lock on the program's folder, puts the old
 * file back under the program's name if something else has replaced it, then removes the marker.
 * undo_unconfirmed_swap calls settle_swap and, when the old file was put back, restarts the
 * process from it with the same arguments.
 */
#include "tasklark/host/update_swap.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tasklark/host/update_install.hpp"
#include "tasklark/host/update_marker.hpp"
#include "tasklark/shell/files.hpp"

namespace tasklark::host {
namespace {

namespace fs = std::filesystem;

// Most bytes read from a marker; a longer file is cut at this length and then fails the name
// check.
constexpr std::size_t kMarkerMax = 256;

// For a program "/opt/tl/tasklark" this gives ".tasklark.swap", a hidden file in the same folder.
std::string marker_name(const fs::path& program) {
  return "." + program.filename().string() + ".swap";
}

// Owns a descriptor on the program's folder (or "." when the path has none), so the lock and every
// fstatat, renameat and unlinkat act on that one folder. Closing it in the destructor also
// releases the flock. Copies are deleted so the descriptor is closed once.
class Folder {
 public:
  explicit Folder(const fs::path& program)
      : fd_(::open(program.has_parent_path() ? program.parent_path().c_str() : ".",
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~Folder() {
    if (fd_ >= 0) ::close(fd_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Two stat results name the same file only when both device and inode match.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// A program path with no folder part gives a bare relative marker name.
fs::path swap_marker_path(const fs::path& program) {
  return program.parent_path() / marker_name(program);
}

shell::Result<void> write_swap_marker(const fs::path& program, std::string_view old_name) {
  return shell::write_file_atomically(swap_marker_path(program).string(), std::string(old_name));
}

std::optional<std::string> read_swap_marker(const fs::path& program) {
  // O_NOFOLLOW makes a marker that is a symbolic link fail to open, which reads as no marker.
  const int fd = ::open(swap_marker_path(program).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text(kMarkerMax, '\0');
  ssize_t n = 0;
  // A single read of at most kMarkerMax bytes, retried only when a signal interrupted it.
  while ((n = ::read(fd, text.data(), text.size())) < 0 && errno == EINTR) {
  }
  ::close(fd);
  // A read error or an empty marker both count as no marker.
  if (n <= 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(n));
  const std::string name = program.filename().string();
  // Only the old file of an install: nothing else may ever take the program's name.
  if (!text.starts_with("." + name + ".old-") || !is_install_leftover(text, name))
    return std::nullopt;
  return text;
}

void drop_swap_marker(const fs::path& program) {
  (void)::unlink(swap_marker_path(program).c_str());
}

shell::Result<SwapAtStart> settle_swap(const fs::path& program) {
  const fs::path marker = swap_marker_path(program);
  struct stat info {};
  if (::lstat(marker.c_str(), &info) != 0) return SwapAtStart::None;
  const Folder folder(program);
  if (folder.fd() < 0) return shell::fail("cannot open " + program.parent_path().string());
  // The install that wrote the marker holds the lock until it has judged the program it started.
  if (::flock(folder.fd(), LOCK_EX | LOCK_NB) != 0) return SwapAtStart::UnderWay;
  SwapAtStart outcome = SwapAtStart::Kept;
  const std::string name = program.filename().string();
  if (const auto old = read_swap_marker(program)) {
    // kept describes the old file named by the marker, current the file now under the program's
    // name.
    struct stat kept {
    }, current{};
    const bool old_there = ::fstatat(folder.fd(), old->c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(kept.st_mode);
    // The program counts as swapped when its name is missing or names another inode than the old
    // file; if the old file is already in place, nothing is renamed.
    const bool swapped = ::fstatat(folder.fd(), name.c_str(), &current, AT_SYMLINK_NOFOLLOW) != 0 ||
                         !same_file(kept, current);
    // A marker naming an old file that is gone or not a regular file leaves the outcome Kept, and
    // the marker is still removed.
    if (old_there && swapped) {
      // renameat over the program's name replaces it in one step. On failure the marker stays, so
      // the next start tries again.
      if (::renameat(folder.fd(), old->c_str(), folder.fd(), name.c_str()) != 0)
        return shell::fail("cannot put the program back: " +
                           (program.parent_path() / *old).string() + ": " + std::strerror(errno));
      outcome = SwapAtStart::PutBack;
    }
  }
  // Only once the old file is in place: a kill before this leaves the marker for the next start.
  (void)::unlinkat(folder.fd(), marker_name(program).c_str(), 0);
  (void)::fsync(folder.fd());
  return outcome;
}

// Nothing happens when the running program's path is unknown. A settle_swap error is printed and
// the start goes on with this image.
void undo_unconfirmed_swap(char** argv) {
  const auto program = running_program();
  if (!program) return;
  const auto settled = settle_swap(*program);
  if (!settled) {
    std::fprintf(stderr, "%s\n", settled.error().c_str());
    return;
  }
  // Kept, UnderWay and None all continue the current start; only PutBack restarts.
  if (*settled != SwapAtStart::PutBack) return;
  std::fprintf(stderr, "the update never came up: the version before it was put back\n");
  ::execv(program->c_str(), argv);
  // This image is the one that never came up; the file in place is the working one.
  std::fprintf(stderr, "cannot start %s: %s\n", program->c_str(), std::strerror(errno));
  // execv returns only on failure, so reaching here means the restart failed.
  std::exit(1);
}

}  // namespace tasklark::host
