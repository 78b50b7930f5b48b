#pragma once
// Shared by the common code and the backends, not part of the interface.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tasklark/shell/result.hpp"

namespace tasklark::shell::detail {

inline constexpr const char* kNoAnswer = "the command ended without an answer";

struct ResolverState {
  explicit ResolverState(std::function<void(Result<nlohmann::json>)> answer)
      : answer(std::move(answer)) {}
  ~ResolverState() {
    if (!answered.exchange(true)) answer(Error{kNoAnswer});
  }
  void settle(Result<nlohmann::json> result) {
    if (!answered.exchange(true)) answer(std::move(result));
  }
  std::function<void(Result<nlohmann::json>)> answer;
  std::atomic<bool> answered{false};
};

// Worker threads for tasks, and one thread per blocking job. Stopping waits for what runs.
class Runtime {
 public:
  explicit Runtime(unsigned workers);
  ~Runtime();
  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> task);

 private:
  void work();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::vector<std::thread> blocking_;
};

// The user's home folder: $HOME, else the password database's entry.
std::string home_folder();
// $XDG_DATA_HOME, else ~/.local/share.
std::string data_home();

// An exclusive lock on a profile (its data folder), held for as long as the descriptor is open:
// the open descriptor; none while another process holds it; or why it cannot be taken.
Result<std::optional<int>> take_profile_lock(const std::string& folder);

}  // namespace tasklark::shell::detail
