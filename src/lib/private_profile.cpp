#include "tasklark/host/private_profile.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "tasklark/auth/session_file.hpp"
#include "tasklark/shell/files.hpp"

namespace tasklark::host {
namespace {

namespace fs = std::filesystem;

// A missing folder is made owner-only, part by part.
void make_folder(const fs::path& folder) {
  fs::path walked;
  for (const fs::path& part : folder) {
    walked /= part;
    ::mkdir(walked.c_str(), 0700);
  }
}

void narrow(const fs::path& path, mode_t most) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return;
  if ((info.st_mode & 0777 & ~most) != 0) ::chmod(path.c_str(), info.st_mode & most);
}

}  // namespace

void keep_profile_private() {
  const mode_t user = ::umask(077);
  ::umask(user | 077);
  shell::remember_user_umask(user);
  auto folder = auth::app_data_folder();
  if (!folder) return;
  make_folder(*folder);
  narrow(*folder, 0700);
  // Links are not followed: what they lead to is not the program's to change.
  std::error_code walked;
  for (fs::recursive_directory_iterator entry(*folder, walked), end; !walked && entry != end;
       entry.increment(walked)) {
    narrow(entry->path(), entry->is_directory(walked) && !entry->is_symlink(walked) ? 0700 : 0600);
  }
}

}  // namespace tasklark::host
