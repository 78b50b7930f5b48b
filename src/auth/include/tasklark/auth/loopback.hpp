#pragma once
// The loopback redirect: listeners on 127.0.0.1 and [::1] on one port, the wait for the browser's
// request, and the pages it gets.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tasklark/auth/pairs.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::auth {

// A socket descriptor closed on every way out.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void close();

 private:
  int fd_ = -1;
};

// 127.0.0.1, a port the system picks, listening at once.
struct Listener {
  Socket socket;
  std::uint16_t port = 0;
};
shell::Result<Listener> listen_on_loopback();

// Time as the wait sees it; tests drive it by hand.
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
  virtual void sleep(std::chrono::milliseconds duration) const = 0;
};
const WaitClock& steady_wait_clock();

struct WaitLimits {
  std::chrono::milliseconds total{300'000};
  std::chrono::milliseconds per_connection{5'000};  // to read the request line
  std::chrono::milliseconds turn{50};               // between rounds over the listeners
  std::chrono::milliseconds read_step{10};          // between reads of a slow request
};

// The browser came back to "/" with the expected state. The connection stays open for the answer
// page, which says whether the sign-in worked.
struct Redirect {
  Pairs query;
  Socket connection;
};

inline constexpr const char* kTimedOut = "Sign-in timed out";
inline constexpr const char* kMismatch = "Sign-in response didn't match the request";

// Answers other paths with "not found", and a "/" whose first `state` is not `state` with the
// failure page, and keeps waiting. At the deadline: kMismatch when such a request came, else
// kTimedOut. Every listener is closed before it returns.
shell::Result<Redirect> wait_for_redirect(Listener listener, const std::string& state,
                                          const WaitClock& clock = steady_wait_clock(),
                                          WaitLimits limits = {});

// The request line's target (its second word), from the bytes read up to the first line feed.
std::optional<std::string> request_target(std::string_view bytes);

// "http://localhost" followed by the target, parsed as a URL: its path and its query.
struct Target {
  std::string path;
  std::string query;
};
std::optional<Target> parse_target(std::string_view target);

std::string answer_page(bool signed_in);
std::string_view not_found_answer();
// Sends the page and closes; a failure to send is ignored.
void send_answer(Socket& connection, std::string_view answer);

}  // namespace tasklark::auth
