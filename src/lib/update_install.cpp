/*
 * Installs a new program file in place of the running one, with an exclusive flock held on its
 * folder throughout. stage writes the bytes to a hidden, randomly named "new" file. swap_in links
 * the current program under a hidden "old" name, records that name in the swap marker and renames
 * the new file over the program's name. commit then deletes the old file, or put_back renames it
 * back. The ProgramInstall object owns the folder descriptor and lock; its destructor deletes an
 * unswapped staged file and puts back a swapped, uncommitted one.
 */
#include "tasklark/host/update_install.hpp"

#include "tasklark/host/update_swap.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace tasklark::host {
namespace {

namespace fs = std::filesystem;

// Random names draw from these 62 characters and is_install_leftover accepts only them, so the two
// must stay in step.
constexpr std::string_view kLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kRandomLetters = 8;
// Writes go in pieces of at most 1 MiB.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

// Gives ".<name>.<role>-" plus eight random characters, e.g. ".app.new-aB3xQ9zk"; the generator is
// seeded once per thread.
std::string own_name(std::string_view program_name, std::string_view role) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string out = "." + std::string(program_name) + "." + std::string(role) + "-";
  for (std::size_t i = 0; i < kRandomLetters; ++i) out += kLetters[random() % kLetters.size()];
  return out;
}

std::string failure(const fs::path& path, int error) {
  return "cannot install the update: " + path.string() + ": " + std::strerror(error);
}

// A path with no folder part opens the current directory; the descriptor is what flock, openat,
// linkat and renameat work against.
int open_folder(const fs::path& program) {
  const fs::path folder = program.parent_path();
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The rename is only lasting once the folder is synced.
void sync_folder(int folder) { (void)::fsync(folder); }

// With the folder's lock held.
void remove_leftovers_in(int folder, const fs::path& program);

}  // namespace

// Matches only ".<name>.new-" or ".<name>.old-" followed by exactly eight kLetters characters; any
// other length or character keeps the file.
bool is_install_leftover(std::string_view file, std::string_view program_name) {
  const std::string base = "." + std::string(program_name) + ".";
  if (!file.starts_with(base)) return false;
  file.remove_prefix(base.size());
  if (!file.starts_with("new-") && !file.starts_with("old-")) return false;
  file.remove_prefix(4);
  return file.size() == kRandomLetters && file.find_first_not_of(kLetters) == std::string::npos;
}

// The lock is tried without blocking, so a start during another install skips cleanup instead of
// waiting.
void remove_install_leftovers(const fs::path& program) {
  const int folder = open_folder(program);
  if (folder < 0) return;
  // An install under way holds the lock; its files are not left over.
  if (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
    ::close(folder);
    return;
  }
  remove_leftovers_in(folder, program);
  ::close(folder);
}

namespace {
void remove_leftovers_in(int folder, const fs::path& program) {
  // fdopendir gets a duplicate because closedir closes the descriptor it owns, while the caller
  // still closes folder.
  DIR* entries = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!entries) return;
  const std::string program_name = program.filename().string();
  // The old program of a swap not yet confirmed is what a start puts back.
  const std::string kept = read_swap_marker(program).value_or("");
  // Names are collected first and deleted after the directory is closed, so unlinking never runs
  // alongside readdir.
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(entries))
    if (is_install_leftover(entry->d_name, program_name) && entry->d_name != kept)
      found.emplace_back(entry->d_name);
  ::closedir(entries);
  for (const std::string& file : found) (void)::unlinkat(folder, file.c_str(), 0);
  if (!found.empty()) sync_folder(folder);
}
}  // namespace

ProgramInstall::ProgramInstall(int folder, fs::path program)
    : folder_(folder), program_(std::move(program)) {}

// The moved-from object is left with folder -1 and state Done, so its destructor neither deletes
// nor closes anything.
ProgramInstall::ProgramInstall(ProgramInstall&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      program_(std::move(other.program_)),
      new_name_(std::move(other.new_name_)),
      old_name_(std::move(other.old_name_)),
      state_(std::exchange(other.state_, State::Done)),
      at_(std::move(other.at_)) {}

// Rolls back whatever step was reached. Closing the folder also releases the flock.
ProgramInstall::~ProgramInstall() {
  if (folder_ < 0) return;
  if (state_ == State::Staged) (void)::unlinkat(folder_, new_name_.c_str(), 0);
  if (state_ == State::Swapped) (void)put_back();
  ::close(folder_);
}

fs::path ProgramInstall::path_of(const std::string& name) const {
  return program_.parent_path() / name;
}

fs::path ProgramInstall::staged() const { return path_of(new_name_); }

shell::Result<ProgramInstall> ProgramInstall::stage(const fs::path& program, std::string_view bytes,
                                                    const InstallStage& at) {
  const int folder = open_folder(program);
  if (folder < 0) return shell::fail(failure(program, errno));
  ProgramInstall install(folder, program);
  install.at_ = at;
  // Held at Done until the new file exists, so an early return never makes the destructor unlink a
  // name that is not ours.
  install.state_ = State::Done;
  // Blocks while another install holds the folder; interrupted waits retry.
  while (::flock(folder, LOCK_EX) != 0)
    if (errno != EINTR) return shell::fail(failure(program, errno));
  const std::string name = program.filename().string();
  // Leftovers of earlier attempts go first; the lock is ours, so none of them is under way.
  remove_leftovers_in(folder, program);

  int file = -1;
  // A name clash tries a fresh random name; any other error, or the hundred-and-first clash,
  // fails.
  for (int tries = 0; file < 0; ++tries) {
    install.new_name_ = own_name(name, "new");
    // Owner-only and not executable while it is written: nothing can start half a program.
    file = ::openat(folder, install.new_name_.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0 && (errno != EEXIST || tries == 100)) return shell::fail(failure(program, errno));
  }
  // From here on the destructor deletes the staged file, so every later failure leaves nothing
  // behind.
  install.state_ = State::Staged;
  auto abandon = [&](int error) {
    ::close(file);
    return shell::fail(failure(program, error));
  };
  struct stat old {};
  // The current program's mode is read so the new file can copy its permission bits.
  if (::fstatat(folder, name.c_str(), &old, 0) != 0) return abandon(errno);
  std::size_t written = 0;
  bool told = false;
  while (written < bytes.size()) {
    const std::size_t chunk = std::min(kWriteChunk, bytes.size() - written);
    const ssize_t n = ::write(file, bytes.data() + written, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon(errno);
    written += static_cast<std::size_t>(n);
    // The progress callback is told only once, after the first successful write.
    if (!told && install.at_) install.at_(kStageWriting);
    told = true;
  }
  // Only permission bits are copied, e.g. 0755, so the file becomes executable only after it is
  // fully written.
  if (::fchmod(file, old.st_mode & 0777) != 0) return abandon(errno);
  if (::fsync(file) != 0) return abandon(errno);
  // Closed before it is started: a file open for writing cannot be run.
  if (::close(file) != 0) return shell::fail(failure(program, errno));
  return install;
}

shell::Result<void> ProgramInstall::swap_in() {
  const std::string name = program_.filename().string();
  for (int tries = 0;; ++tries) {
    old_name_ = own_name(name, "old");
    // A second name for the old program: the program's own name never goes missing.
    if (::linkat(folder_, name.c_str(), folder_, old_name_.c_str(), 0) == 0) break;
    if (errno != EEXIST || tries == 100) return shell::fail(failure(program_, errno));
  }
  // Whatever starts next puts the old file back unless the new program has come up by then.
  if (auto marked = write_swap_marker(program_, old_name_); !marked) {
    (void)::unlinkat(folder_, old_name_.c_str(), 0);
    return shell::fail("cannot install the update: " + marked.error());
  }
  // Synced so the extra link and marker are on disk before the rename replaces the program.
  sync_folder(folder_);
  if (at_) at_(kStageRenaming);
  // On failure the marker and extra link are removed, leaving the program untouched and the
  // install still Staged.
  if (::renameat(folder_, new_name_.c_str(), folder_, name.c_str()) != 0) {
    const int error = errno;
    drop_swap_marker(program_);
    (void)::unlinkat(folder_, old_name_.c_str(), 0);
    return shell::fail(failure(program_, error));
  }
  sync_folder(folder_);
  state_ = State::Swapped;
  if (at_) at_(kStageSwapped);
  return {};
}

shell::Result<void> ProgramInstall::put_back() {
  // Nothing to undo unless swapped, so a second call or a call after commit succeeds without
  // acting.
  if (state_ != State::Swapped) return {};
  if (::renameat(folder_, old_name_.c_str(), folder_, program_.filename().c_str()) != 0)
    return shell::fail("cannot put the program back: " + path_of(old_name_).string() + ": " +
                       std::strerror(errno));
  drop_swap_marker(program_);
  sync_folder(folder_);
  state_ = State::Done;
  return {};
}

// The old file is deleted only after a swap; every path ends Done, so the destructor only closes.
void ProgramInstall::commit() {
  if (state_ == State::Swapped) {
    (void)::unlinkat(folder_, old_name_.c_str(), 0);
    drop_swap_marker(program_);
    sync_folder(folder_);
  }
  state_ = State::Done;
}

}  // namespace tasklark::host
