#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "internal.hpp"

namespace tasklark::shell::detail {

Runtime::Runtime(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

Runtime::~Runtime() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& worker : workers_) worker.join();
  std::vector<std::thread> blocking;
  {
    std::lock_guard guard(mutex_);
    blocking.swap(blocking_);
  }
  for (auto& thread : blocking) thread.join();
}

void Runtime::spawn(std::function<void()> task) {
  {
    std::lock_guard guard(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void Runtime::spawn_blocking(std::function<void()> task) {
  std::lock_guard guard(mutex_);
  blocking_.emplace_back(std::move(task));
}

void Runtime::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock guard(mutex_);
      ready_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::string data_home() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
  return home_folder() + "/.local/share";
}

Result<void> write_file_atomically(const std::string& path, const std::string& contents) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Error{path + ": " + std::generic_category().message(errno)};
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return Error{path + ": " + std::generic_category().message(error)};
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return Error{path + ": " + std::generic_category().message(error)};
  }
  // mkstemp makes the file private; a written export keeps the usual mode.
  ::chmod(
      temporary.c_str(), 0644 & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
      }());
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return Error{path + ": " + std::generic_category().message(error)};
  }
  return {};
}

}  // namespace tasklark::shell::detail
