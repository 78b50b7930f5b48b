// The HTTPS client against a real HTTPS server and CONNECT proxy on loopback (https_server.mjs),
// with a test authority made for the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tasklark/net/https.hpp"

// Declared so that posix_spawn can hand children the environment this process holds at the moment
// of the spawn.
extern char** environ;

namespace tasklark::net {
namespace {

using namespace std::chrono_literals;

// Spawns args[0] as a path (posix_spawn does no PATH search) and waits for it. It returns the exit
// status, or −1 if the spawn fails or the child did not exit normally. The vector is taken by
// value because argv needs non-const char* pointers into its strings.
int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One server process for the whole suite; it ends when its stdin closes.
struct Servers {
  // Temporary directory holding the test authority's files; stop removes it.
  std::filesystem::path dir;
  pid_t pid = 0;
  // Write end of the server's stdin. Closing it is what ends the server.
  int to_child = -1;
  int https_port = 0;
  int proxy_port = 0;
  // Port used by the connect-limit test, where the request must fail on that limit.
  int silent_port = 0;

  std::string ca() const { return (dir / "ca.crt").string(); }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(https_port) + path;
  }
  std::string proxy() const { return "http://127.0.0.1:" + std::to_string(proxy_port); }

  // Creates a fresh directory, has the authority tool fill it, then spawns the server with pipes
  // on its stdin and stdout. It then reads the single JSON line that reports the three ports. An
  // ASSERT failure here leaves only start, not the suite.
  void start() {
    std::string pattern = (std::filesystem::temp_directory_path() / "net-tests-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    ASSERT_EQ(run({TASKLARK_MAKE_TEST_CA, dir.string()}), 0);

    int in[2], out[2];
    // O_CLOEXEC keeps these pipe ends out of other children, so that only the dup2'd copies (fds 0
    // and 1) reach the server. A stray copy of the stdin pipe would keep the server running after
    // stop closes it.
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args{TASKLARK_NODE, TASKLARK_HTTPS_SERVER, dir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so a server that exits before writing makes the read
    // below see end of file.
    close(in[0]);
    close(out[1]);
    to_child = in[1];

    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // at() throws if any of "https", "proxy" or "silent" is missing.
    const auto ports = nlohmann::json::parse(line);
    https_port = ports.at("https").get<int>();
    proxy_port = ports.at("proxy").get<int>();
    silent_port = ports.at("silent").get<int>();
  }

  // Closing stdin must come before waitpid, or the wait would never end.
  void stop() {
    if (to_child >= 0) close(to_child);
    if (pid > 0) waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dir);
  }
};

// Global because SetUpTestSuite and TearDownTestSuite are static and share it across tests.
Servers servers;

class HttpsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { servers.start(); }
  static void TearDownTestSuite() { servers.stop(); }

  // Client that trusts the test authority and is given an empty Proxy. As tested below, that
  // client reads no proxy variables from the environment.
  Client trusted() const { return Client(Trust{servers.ca()}, Proxy{}); }
  Outcome get(const std::string& path, Limits limits = {}) const {
    Request r;
    r.url = servers.url(path);
    r.limits = limits;
    return trusted().send(r);
  }
  // The server's /connects body is the number of CONNECTs its proxy has handled. Tests compare the
  // count before and after a request, and this query itself goes direct.
  int proxy_connects() const { return std::stoi(std::get<Response>(get("/connects")).body); }
};

// Unwraps a Response. On a Failure it records a non-fatal failure and returns an empty Response,
// so the test can go on.
Response answer(Outcome outcome) {
  if (const auto* f = std::get_if<Failure>(&outcome)) {
    ADD_FAILURE() << "request failed: " << f->message;
    return {};
  }
  return std::get<Response>(std::move(outcome));
}

// The mirror of answer: an unexpected Response is recorded as a failure and gives back a Refused
// with an empty message.
Failure failure(Outcome outcome) {
  if (!std::holds_alternative<Failure>(outcome)) {
    ADD_FAILURE() << "request answered " << std::get<Response>(outcome).status;
    return {FailureKind::Refused, ""};
  }
  return std::get<Failure>(std::move(outcome));
}

TEST_F(HttpsTest, AnswersStatusAndBodyWhateverTheStatus) {
  for (int status : {200, 204, 404, 502}) {
    SCOPED_TRACE(status);
    const auto& r = answer(get("/status/" + std::to_string(status)));
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.body, status == 204 ? "" : "status " + std::to_string(status));
  }
}

// The server must see host, accept, the caller's two headers in lower case, and content-length in
// that order, with no other headers. The 3000-byte body also checks that nothing else is added for
// a large body.
TEST_F(HttpsTest, SendsOnlyTheCallersHeadersAndBody) {
  Request r;
  r.method = "POST";
  r.url = servers.url("/echo");
  r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Test", "one"}};
  r.body = std::string(3000, 'a');  // past the size where curl would wait for 100-continue
  const auto echo = nlohmann::json::parse(answer(trusted().send(r)).body);
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(echo["body"], r.body);
  std::vector<std::string> names;
  for (const auto& h : echo["headers"]) names.push_back(h[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"host", "accept", "content-type", "x-test",
                                             "content-length"}));
}

TEST_F(HttpsTest, SetsNoContentTypeOfItsOwn) {
  for (const std::string method : {"POST", "PUT"}) {
    Request r;
    r.method = method;
    r.url = servers.url("/echo");
    r.body = "{}";
    const auto echo = nlohmann::json::parse(answer(trusted().send(r)).body);
    EXPECT_EQ(echo["method"], method);
    for (const auto& h : echo["headers"]) EXPECT_NE(h[0], "content-type") << method;
  }
}

// A repeated header keeps both values in arrival order, and header() returns the first one.
TEST_F(HttpsTest, AnswerHeadersInLowerCaseInArrivalOrder) {
  const auto& r = answer(get("/headers"));
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& h : r.headers) {
    if (h.name.starts_with("x-")) got.emplace_back(h.name, h.value);
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"x-one", "a"}, {"x-one", "c"}, {"x-two", "b"}}));
  EXPECT_EQ(r.header("x-one"), "a");
  EXPECT_EQ(r.header("x-none"), std::nullopt);
}

// With no authority given, the handshake fails as Unsendable with "TLS" and the URL in the
// message. An unreadable authority file fails as Refused instead.
TEST_F(HttpsTest, TrustsTheTestAuthorityOnlyWhenGiven) {
  Request r;
  r.url = servers.url("/status/200");
  const auto& refused = failure(Client(Trust{}, Proxy{}).send(r));
  EXPECT_EQ(refused.kind, FailureKind::Unsendable);
  EXPECT_NE(refused.message.find("TLS"), std::string::npos) << refused.message;
  EXPECT_NE(refused.message.find(r.url), std::string::npos) << refused.message;

  const auto& unreadable = failure(Client(Trust{"/nonexistent/ca.crt"}, Proxy{}).send(r));
  EXPECT_EQ(unreadable.kind, FailureKind::Refused);
}

// Both the stall row and the connect test set total to 0ms, and they expect the stall or connect
// limit's message. A body over max_body fails as TooLarge whether its length is declared or
// chunked, and exactly max_body bytes still pass.
TEST_F(HttpsTest, LimitsEndTheRequest) {
  struct Case {
    const char* path;
    Limits limits;
    FailureKind kind;
    const char* says;
  };
  const Case cases[] = {
      {"/slow", {.total = 300ms}, FailureKind::Unsendable, "time limit"},
      {"/stall", {.total = 0ms, .stall = 300ms}, FailureKind::Unsendable, "stalled"},
      {"/bytes/2000", {.max_body = 1000}, FailureKind::TooLarge, "1000"},
      {"/chunked/2000", {.max_body = 1000}, FailureKind::TooLarge, "1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto& f = failure(get(c.path, c.limits));
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_NE(f.message.find(c.says), std::string::npos) << f.message;
  }
  EXPECT_EQ(answer(get("/bytes/1000", {.max_body = 1000})).body.size(), 1000u);
}

// The silent port makes the request run into the connect limit, showing that this limit also
// bounds the TLS handshake.
TEST_F(HttpsTest, ConnectLimitCoversTheHandshake) {
  Request r;
  r.url = "https://127.0.0.1:" + std::to_string(servers.silent_port) + "/";
  r.limits = {.connect = 300ms, .total = 0ms};
  const auto f = failure(trusted().send(r));
  EXPECT_EQ(f.kind, FailureKind::Unsendable);
  EXPECT_NE(f.message.find("time limit"), std::string::npos) << f.message;
}

// A plain-HTTP address, another scheme, an empty string, a missing scheme, a space in the path and
// an embedded NUL must each fail as Refused.
TEST_F(HttpsTest, RefusesAddressesThatAreNotHttps) {
  const std::string port = std::to_string(servers.https_port);
  const std::vector<std::string> urls{"http://127.0.0.1:" + port + "/status/200",
                                      "ftp://127.0.0.1/",
                                      "",
                                      "127.0.0.1:" + port,
                                      "https://127.0.0.1:" + port + "/ bad",
                                      "https://127.0.0.1:" + port + std::string("/\0x", 3)};
  for (const auto& url : urls) {
    Request r;
    r.url = url;
    const auto& f = failure(trusted().send(r));
    EXPECT_EQ(f.kind, FailureKind::Refused) << url << ": " << f.message;
  }
}

// CR/LF in a value, a newline in a name, an empty name, a colon in a name and a NUL in a value
// would each let one header become two. All must fail as Refused.
TEST_F(HttpsTest, RefusesHeadersThatWouldSplitTheRequest) {
  for (const Header& h : {Header{"X-A", "a\r\nX-B: b"}, Header{"X-A\n", "a"}, Header{"", "a"},
                          Header{"X:A", "a"}, Header{"X-A", std::string("a\0b", 3)}}) {
    Request r;
    r.url = servers.url("/echo");
    r.headers = {h};
    EXPECT_EQ(failure(trusted().send(r)).kind, FailureKind::Refused) << h.name;
  }
}

TEST_F(HttpsTest, FollowsRedirectsOnlyWhenAskedAndOnlyToHttps) {
  const std::string port = std::to_string(servers.https_port);
  Request r;
  r.url = servers.url("/redirect?to=https://127.0.0.1:" + port + "/status/201");
  const auto& kept = answer(trusted().send(r));
  EXPECT_EQ(kept.status, 302);
  EXPECT_EQ(kept.header("location"), "https://127.0.0.1:" + port + "/status/201");

  r.follow_redirects = true;
  const auto& followed = answer(trusted().send(r));
  EXPECT_EQ(followed.status, 201);
  EXPECT_EQ(followed.body, "status 201");
  EXPECT_EQ(followed.header("location"), std::nullopt);

  r.url = servers.url("/redirect?to=http://127.0.0.1:" + port + "/status/201");
  EXPECT_EQ(failure(trusted().send(r)).kind, FailureKind::Refused);
}

// With a sink, chunks go to the sink and the Response body stays empty. A sink that returns false
// ends the request as Refused.
TEST_F(HttpsTest, StreamsToASinkThatMayStop) {
  Request r;
  r.url = servers.url("/chunked/100000");
  std::string got;
  const auto& streamed = answer(trusted().send(r, [&](std::string_view chunk) {
    got.append(chunk);
    return true;
  }));
  EXPECT_EQ(streamed.body, "");
  EXPECT_EQ(got, std::string(100000, 'x'));

  const auto& stopped = failure(trusted().send(r, [](std::string_view) { return false; }));
  EXPECT_EQ(stopped.kind, FailureKind::Refused);
}

// An empty no_proxy, or one naming another host, makes exactly one CONNECT. The exact host or "*"
// makes none. A proxy on port 1 must fail as Unsendable rather than fall back to a direct
// connection.
TEST_F(HttpsTest, GoesThroughTheProxyUnlessNoProxyNamesTheHost) {
  Request r;
  r.url = servers.url("/status/200");
  struct Case {
    const char* no_proxy;
    int through_proxy;
  };
  for (const Case c : {Case{"", 1}, Case{"example.org", 1}, Case{"127.0.0.1", 0}, Case{"*", 0}}) {
    SCOPED_TRACE(c.no_proxy);
    const int before = proxy_connects();
    EXPECT_EQ(
        answer(Client(Trust{servers.ca()}, Proxy{servers.proxy(), "", c.no_proxy}).send(r)).status,
        200);
    EXPECT_EQ(proxy_connects() - before, c.through_proxy);
  }
  // A proxy that does not answer fails the request instead of going around it.
  const auto& f = failure(Client(Trust{servers.ca()}, Proxy{"http://127.0.0.1:1", "", ""}).send(r));
  EXPECT_EQ(f.kind, FailureKind::Unsendable);
}

// Both spellings of each variable. They are cleared before every case so that one case's setenv
// does not leak into the next.
const char* const kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY",
                                       "all_proxy",   "ALL_PROXY",   "no_proxy",   "NO_PROXY"};
void clear_proxy_variables() {
  for (const char* name : kProxyVariables) unsetenv(name);
}

// Each proxy variable alone, in the program's own client (which reads the environment), with
// NO_PROXY or no_proxy naming the host beside it, and in a client given its settings instead.
TEST_F(HttpsTest, ProxyVariablesRouteRequestsUnlessNoProxyNamesTheHost) {
  Request r;
  r.url = servers.url("/status/200");
  struct Case {
    const char* variable;
    int through_proxy;  // an https address: the http_proxy variables are not for it
  };
  // For an https address only the https and all variables send traffic through the proxy. The
  // http_proxy spellings leave it direct.
  for (const Case c : {Case{"https_proxy", 1}, Case{"HTTPS_PROXY", 1}, Case{"all_proxy", 1},
                       Case{"ALL_PROXY", 1}, Case{"http_proxy", 0}, Case{"HTTP_PROXY", 0}}) {
    for (const char* no_proxy : {"", "NO_PROXY", "no_proxy"}) {
      SCOPED_TRACE(std::string(c.variable) + " " + no_proxy);
      clear_proxy_variables();
      setenv(c.variable, servers.proxy().c_str(), 1);
      // Either spelling of no_proxy naming the host makes the connection go direct, whichever
      // variable set the proxy.
      if (*no_proxy) setenv(no_proxy, "127.0.0.1", 1);
      const int before = proxy_connects();
      EXPECT_EQ(answer(Client(Trust{servers.ca()}).send(r)).status, 200);
      EXPECT_EQ(proxy_connects() - before, *no_proxy ? 0 : c.through_proxy);
    }
    // A client given its proxy settings reads none from the environment.
    clear_proxy_variables();
    // The variable now points at a port that does not answer, so a request that still succeeds
    // shows that a client given Proxy{} ignored the environment.
    setenv(c.variable, "http://127.0.0.1:1", 1);
    EXPECT_EQ(answer(Client(Trust{servers.ca()}, Proxy{}).send(r)).status, 200) << c.variable;
  }
  clear_proxy_variables();
}

TEST(ProxyTest, ReadsBothCasesLowerCaseFirstAndAllProxyWhereNoSchemeHasOne) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    std::string https, http, no_proxy;  // what each kind of address goes through
  };
  const Case cases[] = {
      {{}, "", "", ""},
      {{{"HTTPS_PROXY", "http://up:1"}, {"HTTP_PROXY", "http://up:2"}, {"NO_PROXY", "a"}},
       "http://up:1",
       "http://up:2",
       "a"},
      {{{"https_proxy", "http://low:1"}, {"http_proxy", "http://low:2"}, {"no_proxy", "b"}},
       "http://low:1",
       "http://low:2",
       "b"},
      {{{"https_proxy", "http://low:1"},
        {"HTTPS_PROXY", "http://up:1"},
        {"NO_PROXY", "a"},
        {"no_proxy", "b"}},
       "http://low:1",
       "",
       "b"},
      {{{"ALL_PROXY", "socks5h://up:3"}}, "socks5h://up:3", "socks5h://up:3", ""},
      {{{"all_proxy", "http://low:3"}, {"ALL_PROXY", "http://up:3"}},
       "http://low:3",
       "http://low:3",
       ""},
      {{{"ALL_PROXY", "http://all:3"}, {"HTTPS_PROXY", "http://up:1"}},
       "http://up:1",
       "http://all:3",
       ""},
      {{{"all_proxy", "http://all:3"}, {"http_proxy", "http://low:2"}},
       "http://all:3",
       "http://low:2",
       ""},
  };
  for (const auto& c : cases) {
    clear_proxy_variables();
    for (const auto& [n, v] : c.env) setenv(n, v, 1);
    const auto got = Proxy::from_environment();
    SCOPED_TRACE(c.https + " " + c.http);
    EXPECT_EQ(got.for_address("https://x/"), c.https);
    EXPECT_EQ(got.for_address("HTTP://x/"), c.http);
    EXPECT_EQ(got.no_proxy, c.no_proxy);
  }
  clear_proxy_variables();
}

}  // namespace
}  // namespace tasklark::net
