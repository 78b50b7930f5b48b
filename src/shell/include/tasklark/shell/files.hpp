#pragma once
// Whole-file writes: a temporary file in the target's folder, synced, then renamed over the target,
// all relative to the folder opened once.

#include <sys/types.h>

#include <optional>
#include <string>

#include "tasklark/shell/result.hpp"

namespace tasklark::shell {

enum class FileMode {
  // An existing file keeps its permission bits; a new one gets 0666 less the umask.
  Usual,
  // Readable and writable by the owner only (0600), new or not, and never wider meanwhile.
  OwnerOnly,
};

// The umask the user started the program with, where the program runs with a narrower one of its
// own: new files of FileMode::Usual (what the user saves) get 0666 less this one. None: the
// process's umask applies.
void remember_user_umask(std::optional<mode_t> mask);

// While one lives, the process's umask is the user's again: a program started from here (the
// browser, a new version of this one) must not take this program's narrower one.
class UserUmask {
 public:
  UserUmask();
  ~UserUmask();
  UserUmask(const UserUmask&) = delete;
  UserUmask& operator=(const UserUmask&) = delete;

 private:
  std::optional<mode_t> narrowed_;
};

// Links in the path are followed, as any program's write would.
Result<void> write_file_atomically(const std::string& path, const std::string& contents,
                                   FileMode mode = FileMode::Usual);

// For an absolute path whose links were followed when it was judged (`resolve_write_path`): every
// folder is opened without following links, so a folder turned into a link since then fails the
// write instead of leading it elsewhere.
Result<void> write_judged_file(const std::string& path, const std::string& contents);

}  // namespace tasklark::shell
