/*
 * Drives the loopback redirect listener with raw sockets: each test connects clients to the port
 * from listen_on_loopback, sends bytes or nothing, and checks what wait_for_redirect returns and
 * what each client was sent. A hand clock lets the five-minute wait and the five-second idle limit
 * pass at once, and its sleep hooks act in the middle of a wait. The last tests cover the parsing
 * helpers and the answer pages on their own.
 */
#include "tasklark/auth/loopback.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "auth_support.hpp"

namespace tasklark::auth {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;

// 22 characters, the length of a state drawn from 16 random bytes.
const std::string kState = "expected-state-value00";

// A client of the listener: connects at once (the kernel completes it before any accept), sends
// what it is given and reads the answer until the other side closes.
class Client {
 public:
  // Connecting needs no accept, so a client made before wait() is already queued; connected_ stays
  // false when nothing listens on the port.
  Client(std::uint16_t port, bool ipv6 = false) {
    if (ipv6) {
      fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_port = htons(port);
      a.sin6_addr = in6addr_loopback;
      connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
      fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
  }
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  // Closes only the sending half, so the listener reads end-of-file before any byte.
  void finish() const { ::shutdown(fd_, SHUT_WR); }
  void send(std::string_view bytes) const {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // The listener closed this connection (without a byte), as far as it has arrived.
  bool closed() const {
    char byte;
    // A peek of zero means an orderly close with nothing left unread; an open idle socket gives -1
    // at once because of MSG_DONTWAIT, and pending bytes give a positive count.
    return ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
  }
  std::string answer() const {
    std::string out;
    char buffer[4096];
    // Blocks until the listener closes or the read fails, so call it only after the listener is
    // done with this connection.
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, n);
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = listen_on_loopback();
    ASSERT_TRUE(made.ok()) << made.error();
    // Kept apart from the listener, which wait() moves away, so tests can still connect to the
    // port afterwards.
    port_ = made->port;
    listener_ = std::move(*made);
  }
  // Takes the listener by move, so each fixture can wait once; a test that needs another wait
  // makes a fresh listener.
  shell::Result<Redirect> wait() { return wait_for_redirect(std::move(listener_), kState, clock_); }

  HandClock clock_;
  Listener listener_;
  std::uint16_t port_ = 0;
};

TEST_F(WaitTest, AnswersOtherPathsNotFoundAndGoesOn) {
  Client favicon(port_);
  favicon.send(get("/favicon.ico"));
  Client browser(port_);
  browser.send(get("/?code=the-code&state=" + kState));
  // The favicon request is answered and closed and the wait goes on to the browser, whose
  // connection comes back open in redirect->connection for the test to answer.
  auto redirect = wait();
  ASSERT_TRUE(redirect.ok()) << redirect.error();
  EXPECT_EQ(favicon.answer(), not_found_answer());
  EXPECT_EQ(not_found_answer().size(), 64u);
  EXPECT_EQ(*query_param(redirect->query, "code"), "the-code");
  send_answer(redirect->connection, answer_page(true));
  EXPECT_EQ(browser.answer(), answer_page(true));
}

TEST_F(WaitTest, CodeBeforeStateAndOnlyTheFirstStateCounts) {
  Client later_state(port_);
  // The first 'state' pair decides: this one's is wrong although a correct one follows, so it gets
  // the failure page.
  later_state.send(get("/?state=wrong&state=" + kState + "&code=c"));
  Client browser(port_);
  browser.send(get("/?code=c%2B1&state=" + kState + "&state=other"));
  auto redirect = wait();
  ASSERT_TRUE(redirect.ok()) << redirect.error();
  // The code is form-decoded, so %2B arrives as '+'.
  EXPECT_EQ(*query_param(redirect->query, "code"), "c+1");
  EXPECT_EQ(later_state.answer(), answer_page(false));
}

TEST_F(WaitTest, AWrongOrMissingStateGetsTheFailurePageAndCannotEndTheWait) {
  Client no_query(port_);
  no_query.send(get("/"));
  Client off_by_one(port_);
  off_by_one.send(get("/?code=c&state=" + kState.substr(0, kState.size() - 1) + "1"));
  // Mismatched requests are answered but do not end the wait; it runs the full five minutes and
  // then reports the mismatch instead of a timeout.
  auto redirect = wait();
  ASSERT_FALSE(redirect.ok());
  EXPECT_EQ(redirect.error(), kMismatch);
  EXPECT_EQ(no_query.answer(), answer_page(false));
  EXPECT_EQ(off_by_one.answer(), answer_page(false));
  EXPECT_GE(clock_.elapsed(), 300s);
}

TEST_F(WaitTest, NothingForFiveMinutesTimesOutAndThePortIsClosed) {
  auto redirect = wait();
  ASSERT_FALSE(redirect.ok());
  EXPECT_EQ(redirect.error(), kTimedOut);
  EXPECT_GE(clock_.elapsed(), 300s);
  // The hand clock moves only when the wait sleeps, so this checks that the wait stops within a
  // second past its deadline.
  EXPECT_LT(clock_.elapsed(), 301s);
  EXPECT_FALSE(Client(port_).connected());
}

TEST_F(WaitTest, ASilentClientIsClosedUnansweredAfterFiveSecondsAndTheWaitGoesOn) {
  Client silent(port_);
  std::unique_ptr<Client> browser;
  std::chrono::milliseconds closed_at{-1};
  // Runs before every sleep; once the listener has closed the silent client, it notes the hand
  // time and only then connects the browser, so the wait must outlive the drop.
  clock_.each_sleep = [&] {
    if (browser || !silent.closed()) return;
    closed_at = clock_.elapsed();
    browser = std::make_unique<Client>(port_);
    browser->send(get("/?state=" + kState + "&code=c"));
  };
  auto redirect = wait();
  ASSERT_TRUE(redirect.ok()) << redirect.error();
  EXPECT_GE(closed_at, 5s);
  EXPECT_LT(closed_at, 6s);
  EXPECT_EQ(silent.answer(), "");
}

// Silent clients are served beside the browser, each with its own time, so none holds it up.
TEST_F(WaitTest, AHundredSilentClientsCostTheBrowserNothing) {
  std::vector<std::unique_ptr<Client>> silent;
  for (int i = 0; i < 100; ++i) silent.push_back(std::make_unique<Client>(port_));
  Client browser(port_);
  browser.send(get("/?code=c&state=" + kState));
  const auto asked = std::chrono::steady_clock::now();
  // Uses the real clock: a hundred idle connections must not delay the browser's request by a
  // second of wall time.
  auto redirect = wait_for_redirect(std::move(listener_), kState, steady_wait_clock());
  ASSERT_TRUE(redirect.ok()) << redirect.error();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  send_answer(redirect->connection, answer_page(true));
  EXPECT_EQ(browser.answer(), answer_page(true));
}

// One client past the cap closes the one that has waited longest, unanswered and at once.
TEST_F(WaitTest, OneClientPastTheCapClosesTheOldest) {
  const std::size_t cap = WaitLimits{}.max_connections;
  std::vector<std::unique_ptr<Client>> silent;
  // Makes cap + 1 idle connections, one more than the listener may hold.
  for (std::size_t i = 0; i <= cap; ++i) silent.push_back(std::make_unique<Client>(port_));
  bool oldest_closed = false, next_open = false;
  std::unique_ptr<Client> browser;
  // Runs once, at the wait's first sleep: by then the oldest must be closed and the next still
  // open, and only then does the browser connect.
  clock_.on_sleep = [&] {
    oldest_closed = silent[0]->closed();
    next_open = !silent[1]->closed();
    browser = std::make_unique<Client>(port_);
    browser->send(get("/?state=" + kState));
  };
  auto redirect = wait();
  ASSERT_TRUE(redirect.ok()) << redirect.error();
  EXPECT_TRUE(oldest_closed);
  EXPECT_TRUE(next_open);
  EXPECT_LT(clock_.elapsed(), 1s);
  EXPECT_EQ(silent[0]->answer(), "");
}

TEST_F(WaitTest, TheRequestLineIsReadUpToItsLineFeedAcrossReads) {
  Client browser(port_);
  browser.send("GET /?code=c&sta");
  // The rest of the line arrives only at the first sleep, so the listener must keep the partial
  // line and join the two reads.
  clock_.on_sleep = [&] { browser.send("te=" + kState + " HTTP/1.1\r\nHost: x\r\n\r\n"); };
  auto redirect = wait();
  ASSERT_TRUE(redirect.ok()) << redirect.error();
  EXPECT_EQ(*query_param(redirect->query, "state"), kState);
}

TEST_F(WaitTest, GarbageIsClosedWithoutAnAnswer) {
  Client one_word(port_);
  one_word.send("HELLO\r\n");
  Client bad_port(port_);
  bad_port.send("GET :99999/?state=" + kState + " HTTP/1.1\r\n");
  Client early_eof(port_);
  early_eof.finish();
  Client browser(port_);
  browser.send(get("/?state=" + kState));
  // Each bad client is dropped without an answer and none of them ends the wait; 99999 does not
  // fit in a port.
  ASSERT_TRUE(wait().ok());
  EXPECT_EQ(one_word.answer(), "");
  EXPECT_EQ(bad_port.answer(), "");
}

// A listener of someone else's on one family and port.
int hold_port(int family, std::uint16_t port) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int bound = -1;
  if (family == AF_INET6) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    a.sin6_addr = in6addr_loopback;
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  EXPECT_EQ(bound, 0) << "port " << port << " " << std::strerror(errno);
  ::listen(fd, 1);
  return fd;
}

// Both families listen before the wait starts; the browser may come over either.
TEST_F(WaitTest, ReachesIpv6RightAwayAndGoesOnWithoutIt) {
  if (ipv6_loopback()) {
    ASSERT_TRUE(listener_.ipv6);
    Client browser(port_, true);
    ASSERT_TRUE(browser.connected()) << "[::1] listens before anyone is told the port";
    browser.send(get("/?state=" + kState));
    auto redirect = wait();
    ASSERT_TRUE(redirect.ok()) << redirect.error();
  }
  // Without an IPv6 loopback, 127.0.0.1 alone completes.
  auto made = listen_on_loopback();
  ASSERT_TRUE(made.ok());
  made->ipv6.close();
  Client browser(made->port);
  browser.send(get("/?state=" + kState));
  EXPECT_TRUE(wait_for_redirect(std::move(*made), kState, clock_).ok());
}

// A port that someone else holds on either family could take the browser's request: another one.
TEST(ListenOnLoopback, LeavesAPortTakenOnEitherFamily) {
  for (const int family : {AF_INET, AF_INET6}) {
    if (family == AF_INET6 && !ipv6_loopback()) continue;
    SCOPED_TRACE(family == AF_INET ? "127.0.0.1 taken" : "[::1] taken");
    auto probe = listen_on_loopback();
    ASSERT_TRUE(probe.ok());
    const std::uint16_t port = probe->port;
    *probe = Listener{};
    const int taken = hold_port(family, port);
    auto made = listen_on_loopback(port);
    ::close(taken);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_NE(made->port, port);
    EXPECT_TRUE(made->socket);
    EXPECT_EQ(static_cast<bool>(made->ipv6), ipv6_loopback());
  }
}

TEST(SendAnswer, ToABrowserThatLeftRaisesNoSignal) {
  int ends[2];
  // A connected pair whose far end is closed at once plays a browser that left; send_answer must
  // leave the Socket empty afterwards.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  ::close(ends[1]);
  Socket gone(ends[0]);
  send_answer(gone, answer_page(true));  // SIGPIPE would end the test program here
  EXPECT_FALSE(gone);
}

TEST(RequestTarget, IsTheSecondWordOfTheFirstLine) {
  struct Case {
    std::string bytes;
    std::optional<std::string> target;
  };
  // The target is the second blank-separated word of the first line; tabs and runs of spaces
  // separate, a line break before it leaves none, and invalid UTF-8 is replaced.
  for (const Case& c : std::vector<Case>{
           {"GET /a?b=c HTTP/1.1\r\nHost: x\r\n", "/a?b=c"},
           {"GET\t/x", "/x"},
           {"GET  /y  HTTP/1.0", "/y"},
           {"GET\r\n/z HTTP/1.1", std::nullopt},
           {"GET", std::nullopt},
           {"", std::nullopt},
           {"GET /\xff HTTP/1.1\n", "/\xEF\xBF\xBD"},
       }) {
    EXPECT_EQ(request_target(c.bytes), c.target) << c.bytes;
  }
}

TEST(ParseTarget, ReadsPathAndQueryAsAfterHttpLocalhost) {
  struct Case {
    std::string target;
    std::optional<std::string> path, query;
  };
  for (const Case& c : std::vector<Case>{
           {"/", "/", ""},
           {"/?code=1&state=2", "/", "code=1&state=2"},
           {"?x", "/", "x"},
           {"/favicon.ico", "/favicon.ico", ""},
           {"/./", "/", ""},
           {"/a/..", "/", ""},
           {"/%2e/", "/", ""},
           {"\\?q", "/", "q"},
           {"/#frag", "/", ""},
           {":8080/?a", "/", "a"},
           {"//evil/", "//evil/", ""},
           {":99999/", std::nullopt, std::nullopt},
           {":8x/", std::nullopt, std::nullopt},
           {"%zz/", std::nullopt, std::nullopt},
       }) {
    const auto parsed = parse_target(c.target);
    ASSERT_EQ(parsed.has_value(), c.path.has_value()) << c.target;
    if (!parsed) continue;
    EXPECT_EQ(parsed->path, *c.path) << c.target;
    EXPECT_EQ(parsed->query, *c.query) << c.target;
  }
}

TEST(AnswerPage, HasTheExactLengths) {
  const std::string ok = answer_page(true);
  const std::string failed = answer_page(false);
  EXPECT_TRUE(ok.ends_with(">You're signed in to tasklark. You can close this tab.</body>"));
  // Counts body bytes after the blank line that ends the headers; Content-Length must carry the
  // same number.
  EXPECT_EQ(ok.size() - ok.find("\r\n\r\n") - 4, 207u);
  EXPECT_EQ(failed.size() - failed.find("\r\n\r\n") - 4, 224u);
  EXPECT_NE(ok.find("Content-Length: 207\r\n"), std::string::npos);
  EXPECT_TRUE(
      failed.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                         "Content-Length: 224\r\nConnection: close\r\n\r\n<!doctype html>"));
}

}  // namespace
}  // namespace tasklark::auth
