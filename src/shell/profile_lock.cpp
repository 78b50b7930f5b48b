#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.hpp"

namespace tasklark::shell::detail {

namespace {
constexpr const char* kLockName = "instance.lock";

// Like mkdir -p, owner only: the profile may not exist before the first start.
bool make_folders(const std::string& folder) {
  for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}
}  // namespace

Result<std::optional<int>> take_profile_lock(const std::string& folder) {
  if (!make_folders(folder)) return Error{folder + ": " + std::strerror(errno)};
  const std::string file = folder + "/" + kLockName;
  // Close-on-exec: a program this one starts does not hold the profile.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Error{file + ": " + std::strerror(errno)};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::optional<int>();
    return Error{file + ": " + std::strerror(error)};
  }
  return std::optional<int>(fd);
}

}  // namespace tasklark::shell::detail
