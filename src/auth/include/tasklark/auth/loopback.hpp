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

// 127.0.0.1 and [::1] on one port, both listening before anyone learns the port, so no other
// process can hold the address the browser goes to under either family. A port that is taken
// on either family is given up for another; [::1] is left out only where the machine has no IPv6
// loopback.
struct Listener {
  Socket socket;  // 127.0.0.1
  Socket ipv6;    // [::1]; none without an IPv6 loopback
  std::uint16_t port = 0;
};
// `first_port` 0 lets the system pick; any other is tried first, then the system picks.
shell::Result<Listener> listen_on_loopback(std::uint16_t first_port = 0);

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
  std::chrono::milliseconds per_connection{5'000};  // for each client to send its request line
  std::chrono::milliseconds turn{50};               // between rounds over listeners and clients
  // Clients served at once; one more closes the one that has waited longest, unanswered.
  std::size_t max_connections = 16;
};

// The browser came back to "/" with the expected state. The connection stays open for the answer
// page, which says whether the sign-in worked.
struct Redirect {
  Pairs query;
  Socket connection;
};

inline constexpr const char* kTimedOut = "Sign-in timed out";
inline constexpr const char* kMismatch = "Sign-in response didn't match the request";

// Serves every client at once, each within its own time, so a client that sends nothing costs
// the others nothing. Answers other paths with "not found", and a "/" whose first `state` is not
// `state` with the failure page, and keeps waiting. At the deadline: kMismatch when such a request
// came, else kTimedOut. Every listener and client is closed before it returns.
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
