/*
 * Runs queued tasks on a fixed pool of worker threads and gives each blocking job its own thread.
 * The destructor sets the stop flag, wakes the workers, joins them, then joins the blocking
 * threads. It also finds the home and data folders from the environment.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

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
      // Stopping does not drop queued work: a worker returns only once the flag is set and the
      // queue is empty.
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
  // "/" is the last resort when neither $HOME nor the password entry gives a folder.
  return "/";
}

std::string data_home() {
  // A relative or empty $XDG_DATA_HOME is ignored in favour of ~/.local/share.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
  return home_folder() + "/.local/share";
}

}  // namespace tasklark::shell::detail
