// Whole-file writes relative to a folder opened once.

#include "tasklark/shell/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

namespace tasklark::shell {

namespace {

namespace fs = std::filesystem;

// A descriptor closed on every way out.
class Fd {
 public:
  // -1 means no descriptor; every check uses fd_ >= 0.
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Closes what this one held before taking the other's descriptor; the self check keeps x =
  // std::move(x) from closing x.
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      (void)close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { (void)close(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now and answers close's own result; the descriptor is gone either way.
  int close() { return fd_ < 0 ? 0 : ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

Error failure(const std::string& path, int error) {
  return Error{path + ": " + std::generic_category().message(error)};
}

// Builds a hidden name beside the target: "notes" becomes ".notes." plus 8 random letters or
// digits. The generator is per thread, so concurrent writers need no lock.
std::string temporary_name(const std::string& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string out = "." + name + ".";
  for (int i = 0; i < 8; ++i) out += kLetters[random() % (sizeof kLetters - 1)];
  return out;
}

// Set once at start, before any thread; none: the process's own umask applies.
std::optional<mode_t> user_umask;

// Rejects paths with no final name, such as "dir/", ".", or "..".
Result<std::string> file_name(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  if (name.empty() || name == "." || name == "..") return Error{path + ": not a file name"};
  return name;
}

// A folder we may search but not read cannot be synced; it is still written through.
Fd readable_folder(Fd searchable) {
  // Reopens the searchable (O_PATH) folder for reading; if that fails, the searchable descriptor
  // is kept.
  Fd readable(::openat(searchable.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return readable ? std::move(readable) : std::move(searchable);
}

Result<void> write_in(int folder, const std::string& path, const std::string& name,
                      const std::string& contents, FileMode mode) {
  // Only an existing regular file counts as replaced. lstat-style lookup means a link at the name
  // is not followed and counts as new.
  struct stat old {};
  const bool replacing =
      ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  // A file replaced starts owner-only and takes the old mode before it is renamed; a new one is
  // created with 0666 and the kernel applies the umask.
  const bool keep_mode = replacing && mode == FileMode::Usual;
  // OwnerOnly and replacements are created as 0600, so the data is never readable by others before
  // the final mode is set.
  const mode_t create = mode == FileMode::OwnerOnly || replacing ? 0600 : 0666;
  std::string temporary;
  Fd file;
  // O_EXCL with a fresh random name on each try; a name clash retries, and after 101 clashes or
  // any other error the write fails.
  for (int tries = 0; !file; ++tries) {
    temporary = temporary_name(name);
    file = Fd(::openat(folder, temporary.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create));
    if (!file && (errno != EEXIST || tries == 100)) return failure(path, errno);
  }
  // Any failure after creation closes and removes the temporary, so the target is never left half
  // written.
  auto abandon = [&](int error) {
    (void)file.close();
    ::unlinkat(folder, temporary.c_str(), 0);
    return failure(path, error);
  };
  std::size_t written = 0;
  // Loops because write may write less than asked; EINTR retries the same chunk.
  while (written < contents.size()) {
    const ssize_t n = ::write(file.get(), contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon(errno);
    written += static_cast<std::size_t>(n);
  }
  // A replaced Usual file takes the old permission bits, e.g. 0644 stays 0644.
  if (keep_mode && ::fchmod(file.get(), old.st_mode & 0777) != 0) return abandon(errno);
  // A new Usual file with a remembered umask gets 0666 without those bits: umask 022 gives 0644,
  // whatever the process's own umask is.
  if (!replacing && mode == FileMode::Usual && user_umask &&
      ::fchmod(file.get(), 0666 & ~*user_umask) != 0)
    return abandon(errno);
  // The data reaches disk before the rename, so after a crash the name holds either the old or the
  // new contents.
  if (::fsync(file.get()) != 0) return abandon(errno);
  if (file.close() != 0) return abandon(errno);
  if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) return abandon(errno);
  // EBADF is accepted because an O_PATH folder that could not be reopened for reading cannot be
  // synced.
  if (::fsync(folder) != 0 && errno != EBADF) return failure(path, errno);
  return {};
}

}  // namespace

void remember_user_umask(std::optional<mode_t> mask) {
  // Only the permission bits are kept.
  user_umask = mask ? std::optional<mode_t>{*mask & 0777} : std::nullopt;
}

UserUmask::UserUmask() {
  // Installs the remembered umask for the object's lifetime and saves the previous one; with none
  // remembered, nothing changes.
  if (user_umask) narrowed_ = ::umask(*user_umask);
}

// Restores the umask that was in force before the constructor.
UserUmask::~UserUmask() {
  if (narrowed_) ::umask(*narrowed_);
}

Result<void> write_file_atomically(const std::string& path, const std::string& contents,
                                   FileMode mode) {
  auto name = file_name(path);
  if (!name) return name.take_error();
  const fs::path parent = fs::path(path).parent_path();
  // A path with no folder part writes into the current folder.
  Fd folder(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return failure(path, errno);
  return write_in(readable_folder(std::move(folder)).get(), path, *name, contents, mode);
}

// Every folder on the way is opened one step at a time from "/" without following links, so the
// file lands in the folder the path names and not in a folder a link points to. For
// "/home/u/notes.txt" it opens "home", then "u".
Result<void> write_judged_file(const std::string& path, const std::string& contents) {
  auto name = file_name(path);
  if (!name) return name.take_error();
  const fs::path target(path);
  if (!target.is_absolute()) return Error{path + ": not an absolute path"};
  Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return failure(path, errno);
  fs::path walked = "/";
  for (const fs::path& part : target.parent_path().relative_path()) {
    const std::string step = part.string();
    if (step.empty() || step == ".") continue;
    // ".." would leave the checked folder, so it is refused rather than followed.
    if (step == "..") return Error{path + ": not a checked path"};
    walked /= part;
    Fd next(::openat(folder.get(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      // errno is saved before fstatat can change it. A link gets its own message; any other error
      // is reported as it was.
      const int error = errno;
      struct stat link {};
      if (::fstatat(folder.get(), step.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(link.st_mode))
        return Error{path + ": " + walked.string() + " is a link, not the folder that was checked"};
      return failure(path, error);
    }
    folder = std::move(next);
  }
  return write_in(readable_folder(std::move(folder)).get(), path, *name, contents, FileMode::Usual);
}

}  // namespace tasklark::shell
