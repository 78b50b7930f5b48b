#include "tasklark/auth/loopback.hpp"
#include "tasklark/net/form.hpp"
#include "tasklark/net/utf8.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <deque>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tasklark::auth {
namespace {

using shell::fail;
using shell::Result;

// Upper bound on a request line; read_more stops at it and takes whatever it holds as the whole
// line.
constexpr std::size_t kMaxRequestBytes = 8192;
// Used both as the listen backlog and as the most connections accepted from one listener in one
// turn.
constexpr int kBacklog = 128;

// Turns an errno value into an error carrying the system's message for it.
shell::Error os_error(int error) { return fail(std::generic_category().message(error)); }

// The real clock for wait_for_redirect; the WaitClock interface lets another clock be passed in
// instead.
class SteadyClock final : public WaitClock {
 public:
  std::chrono::steady_clock::time_point now() const override {
    return std::chrono::steady_clock::now();
  }
  void sleep(std::chrono::milliseconds duration) const override {
    std::this_thread::sleep_for(duration);
  }
};

// Keeps every other status flag and changes only O_NONBLOCK; false when either fcntl call fails.
bool set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// The first try uses the requested port; any further try lets the system pick one.
constexpr int kPortTries = 16;

// A loopback listener of one family on `port` (0: the system picks), listening at once;
// close-on-exec, so the browser started next does not inherit it. Answers 0 or the system's error.
int listen_on(int family, std::uint16_t port, Socket& out) {
  Socket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return errno;
  int bound = -1;
  if (family == AF_INET6) {
    const int one = 1;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    if (::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0) return errno;
    bound = ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound = ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  // errno comes from whichever of bind or listen failed; the local Socket closes the descriptor on
  // return.
  if (bound != 0 || ::listen(socket.get(), kBacklog) != 0) return errno;
  // `out` is assigned only on success, so a failure leaves it as it was.
  out = std::move(socket);
  return 0;
}

// Errors that mean the machine has no usable IPv6 loopback; the IPv4 listener is then enough.
bool no_ipv6_loopback(int error) {
  return error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == EPROTONOSUPPORT;
}

// One client between its connection and its request line.
struct Client {
  Socket socket;
  std::string bytes;
  // The time after which a client whose line is still incomplete is dropped without an answer.
  std::chrono::steady_clock::time_point deadline;
};

// Waiting: more may still arrive. Line: a line feed arrived, the cap was reached, or the peer
// closed. Unanswered: the receive failed.
enum class Read { Waiting, Line, Unanswered };

// Takes what has arrived, without waiting. The line is complete at its line feed, at
// kMaxRequestBytes, or when the client finished sending.
Read read_more(Client& client) {
  std::array<char, 2048> buffer{};
  while (client.bytes.find('\n') == std::string::npos && client.bytes.size() < kMaxRequestBytes) {
    // Never reads past the cap; with 7000 bytes already held, room is min(2048, 1192) = 1192.
    const std::size_t room = std::min(buffer.size(), kMaxRequestBytes - client.bytes.size());
    const ssize_t n = ::recv(client.socket.get(), buffer.data(), room, MSG_DONTWAIT);
    if (n > 0) {
      client.bytes.append(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    // The peer closed its side, so what has arrived so far is taken as the line.
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Read::Waiting;
    return Read::Unanswered;
  }
  return Read::Line;
}

// Expects a path starting with "/", which parse_target guarantees. For example "/a/./b/../c/"
// gives "/a/c/", and "/a/.." gives "/". ".." at the root is dropped.
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 1;
  bool trailing_slash = false;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    std::string segment(path.substr(start, end - start));
    std::string lower;
    // Only ASCII letters are lowered, so "%2E" and "%2e" both count as a dot.
    for (char c : segment) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    const bool last = end == path.size();
    // A final "." or ".." leaves the path ending in "/", so "/a/." becomes "/a/".
    if (lower == "." || lower == "%2e") {
      trailing_slash = last;
    } else if (lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e") {
      if (!segments.empty()) segments.pop_back();
      trailing_slash = last;
    } else {
      segments.push_back(std::move(segment));
      trailing_slash = false;
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  if (out.empty() || trailing_slash) out += "/";
  return out;
}

}  // namespace

// The source is left at -1, so only one Socket ever closes the descriptor.
Socket::Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}
Socket::~Socket() { close(); }
// Sets the field to -1 before closing, so a second call does nothing.
void Socket::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

const WaitClock& steady_wait_clock() {
  // A single instance, created on first use and shared by every caller.
  static const SteadyClock clock;
  return clock;
}

Result<Listener> listen_on_loopback(std::uint16_t first_port) {
  for (int attempt = 0; attempt < kPortTries; ++attempt) {
    // When first_port is 0, the system already picks on the first try.
    const std::uint16_t wanted = attempt == 0 ? first_port : 0;
    Listener listener;
    if (const int error = listen_on(AF_INET, wanted, listener.socket); error != 0) {
      // EADDRINUSE is retried only for a requested port; with a system-chosen port, any failure is
      // final.
      if (error == EADDRINUSE && wanted != 0) continue;
      return os_error(error);
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(listener.socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return os_error(errno);
    // The port actually bound, which is needed when the system picked it.
    listener.port = ntohs(address.sin_port);
    // Both listeners must share one port, since the redirect address names a single port for
    // either host.
    const int error = listen_on(AF_INET6, listener.port, listener.ipv6);
    // A missing IPv6 loopback still returns the listener, with its ipv6 socket left empty.
    if (error == 0 || no_ipv6_loopback(error)) return listener;
    // Someone else holds [::1] on this port, and the browser may well go there: another port.
    if (error != EADDRINUSE) return os_error(error);
  }
  return fail("No free port for the sign-in on 127.0.0.1 and [::1]");
}

// Takes the second blank-separated word of the first line, with any CR before the LF dropped. "GET
// /?a=1 HTTP/1.1" gives "/?a=1". There is no result when the line has fewer than two words.
std::optional<std::string> request_target(std::string_view bytes) {
  std::string text = net::utf8_replacing_invalid(bytes);
  if (const auto lf = text.find('\n'); lf != std::string::npos) {
    text.resize(lf);
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const std::size_t first_end = text.find_first_of(kBlank, text.find_first_not_of(kBlank));
  if (first_end == std::string::npos) return std::nullopt;
  const std::size_t start = text.find_first_not_of(kBlank, first_end);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t end = text.find_first_of(kBlank, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "/?code=x&state=y#f" gives path "/" and query "code=x&state=y". Any host continuation or port
// before the path is checked and then dropped.
std::optional<Target> parse_target(std::string_view target) {
  // The fragment is never sent to us; whatever follows "#" is not ours to read.
  target = target.substr(0, target.find('#'));
  // The target may continue the host name or give a port, as it would after "http://localhost".
  const std::size_t host_end = std::min(target.find_first_of("/\\?:"), target.size());
  for (const char c : target.substr(0, host_end)) {
    const auto b = static_cast<unsigned char>(c);
    // Rejects control bytes, space, DEL and the listed characters anywhere in the host part.
    if (b <= 0x20 || b == 0x7F || std::string_view("%<>[]^|@").find(c) != std::string_view::npos)
      return std::nullopt;
  }
  std::string_view rest = target.substr(host_end);
  if (rest.starts_with(':')) {
    const std::size_t port_end = std::min(rest.find_first_of("/\\?"), rest.size());
    const std::string_view port = rest.substr(1, port_end - 1);
    // Allowing at most five digits keeps `value` far from overflow; an empty port gives 0 and is
    // accepted.
    if (port.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    rest = rest.substr(port_end);
  }
  const std::size_t query_start = rest.find('?');
  std::string path(rest.substr(0, query_start));
  for (char& c : path) {
    // Backslashes count as slashes, so "\..\" is normalised like "/../".
    if (c == '\\') c = '/';
  }
  if (path.empty()) path = "/";
  Target out;
  out.path = remove_dot_segments(path);
  if (query_start != std::string_view::npos) out.query = std::string(rest.substr(query_start + 1));
  return out;
}

// A whole HTTP response with status 200 in both cases; Content-Length counts the body's bytes, and
// Connection: close matches the socket being closed afterwards.
std::string answer_page(bool signed_in) {
  const std::string message = signed_in
                                  ? "You're signed in to tasklark. You can close this tab."
                                  : "Sign-in didn't work. You can close this tab and try again in "
                                    "tasklark.";
  const std::string body =
      "<!doctype html><meta charset=utf-8><title>tasklark</title><body "
      "style=\"font:15px system-ui;display:grid;place-items:center;height:90vh;color:#444\">" +
      message + "</body>";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string_view not_found_answer() {
  return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void send_answer(Socket& connection, std::string_view answer) {
  // The connection is made blocking, with a five-second send time limit, so a stalled browser
  // holds each send for at most that long.
  if (connection && set_blocking(connection.get(), true)) {
    const timeval limit{5, 0};
    (void)::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::size_t sent = 0;
    while (sent < answer.size()) {
      // A browser that went away must not raise SIGPIPE in the program.
      const ssize_t n =
          ::send(connection.get(), answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      // Stops at the first error or zero-byte send; the socket is closed whether or not everything
      // went out.
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }
  connection.close();
}

// Takes the listener by value, so both listening sockets close when this returns. It fails with
// kMismatch if any request carried a missing or wrong state, and with kTimedOut otherwise.
Result<Redirect> wait_for_redirect(Listener listener, const std::string& state,
                                   const WaitClock& clock, WaitLimits limits) {
  std::vector<Socket> listeners;
  listeners.push_back(std::move(listener.socket));
  if (listener.ipv6) listeners.push_back(std::move(listener.ipv6));
  for (const Socket& socket : listeners) {
    if (!set_blocking(socket.get(), false)) return os_error(errno);
  }
  std::deque<Client> clients;
  bool mismatch = false;
  std::optional<Redirect> redirect;
  // Keeps the client while its request line is still coming; answers it once the line is here.
  const auto serve = [&](Client& client) {
    const Read read = read_more(client);
    if (read == Read::Waiting) return clock.now() < client.deadline;
    if (read == Read::Unanswered) return false;
    const auto target = request_target(client.bytes);
    const auto url = target ? parse_target(*target) : std::nullopt;
    // An unparsable request is closed without an answer.
    if (!url) return false;
    if (url->path != "/") {
      send_answer(client.socket, not_found_answer());
      return false;
    }
    Pairs query = net::form_parse(url->query);
    // Only the browser we sent holds the state: anyone else's request must not end the wait.
    const std::string* given = query_param(query, "state");
    if (!given || *given != state) {
      mismatch = true;
      send_answer(client.socket, answer_page(false));
      return false;
    }
    // The socket moves into the result, so the caller can tell the browser the outcome later.
    redirect = Redirect{std::move(query), std::move(client.socket)};
    return false;
  };
  const auto deadline = clock.now() + limits.total;
  while (clock.now() < deadline) {
    for (const Socket& socket : listeners) {
      // A bounded number per turn, so a stream of connections cannot hold up the others.
      for (int taken = 0; taken < kBacklog; ++taken) {
        Socket accepted(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!accepted) break;
        // When the queue is full, the oldest client is closed to make room.
        if (clients.size() >= limits.max_connections) clients.pop_front();
        clients.push_back(Client{std::move(accepted), {}, clock.now() + limits.per_connection});
        // Served at once: a browser's request is usually here by the time it is accepted.
        if (!serve(clients.back())) clients.pop_back();
        if (redirect) return std::move(*redirect);
      }
    }
    for (auto client = clients.begin(); client != clients.end();) {
      const bool keep = serve(*client);
      if (redirect) return std::move(*redirect);
      client = keep ? std::next(client) : clients.erase(client);
    }
    // Clients and listeners are polled, so each turn sleeps instead of blocking on any one socket.
    clock.sleep(limits.turn);
  }
  return fail(mismatch ? kMismatch : kTimedOut);
}

}  // namespace tasklark::auth
