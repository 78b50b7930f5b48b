/*
 * Tests sign-in from both ends. begin_sign_in checks the request and the key store, listens on
 * loopback, writes an owner-only page that forwards to the authorize address, and opens that page.
 * finish_sign_in takes the browser's redirect, redeems the code at the token endpoint through a
 * scripted transport, stores the session in memory and on disk, and writes a result page back over
 * the redirect connection. Fixture tests share one AuthState preloaded with an earlier session, so
 * each failure case can show that session survives. Other tests cover reading the account from an
 * id token, escaping in the page, and starting the browser program.
 */
#include "tasklark/auth/sign_in.hpp"
#include "tasklark/net/base64url.hpp"
#include "tasklark/net/form.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "auth_support.hpp"

namespace tasklark::auth {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// A fixed clock, so expires_at comes out as exactly kNow plus expires_in.
constexpr std::uint64_t kNow = 1'800'000'000;
const Session kEarlier{"old-tenant", "old-client", "old", "old-refresh", Account{"a", "b", "c"}};

// Builds a three-part token from a fixed first part, the base64url of claims and a placeholder
// last part. padded appends '=' up to a multiple of four: a 10-character payload gets (4 - 2) % 4
// = 2, a 12-character one gets none. two_parts leaves out the last part.
std::string id_token(std::string_view claims, bool padded = false, bool two_parts = false) {
  std::string payload = net::base64url_encode(claims);
  if (padded) payload += std::string((4 - payload.size() % 4) % 4, '=');
  return "eyJhbGciOiJub25lIn0." + payload + (two_parts ? "" : ".c2ln");
}

// A granted answer with access token "access-1" valid for 3600 s and the given id token;
// with_refresh false leaves out the refresh token, for the refusal that needs it.
std::string granted(std::string_view token, bool with_refresh = true) {
  std::string body =
      R"({"access_token":"access-1","expires_in":3600,"id_token":")" + std::string(token) + "\"";
  if (with_refresh) body += R"(,"refresh_token":"refresh-1")";
  return body + "}";
}

class SignInTest : public ::testing::Test {
 protected:
  // Preloads kEarlier so each test can show whether a sign-in replaced it.
  SignInTest() {
    auto lock = state_.lock();
    (*lock)->session = kEarlier;
  }
  fs::path file() const { return folder_.path() / "auth.json"; }
  // An empty path means the fixture's own file; the key store is in memory and the clock stands at
  // kNow.
  AuthServices services(std::string path = {}) {
    return AuthServices{SessionFile(sealing_protector(std::make_shared<MemoryKeys>()),
                                    path.empty() ? file().string() : path),
                        transport_.transport(), "https://login.test", [] { return kNow; }};
  }
  // State "state-22" must match the redirect's query; verifier and redirect URI go into the
  // redemption body. The Listener stays empty because the redirect is handed over directly.
  PendingSignIn pending() const {
    return PendingSignIn{{"tenant-x", "client-x", "api://sync/Tasks"},
                         "verifier-43",
                         "state-22",
                         "http://localhost:40000",
                         Listener{}};
  }
  // Runs the checks after the browser came back with `query`; keeps what the browser was shown.
  shell::Result<Account> finish(const std::string& query, AuthServices use) {
    int ends[2];
    // A socketpair plays the browser's connection: finish_sign_in writes its page on ends[0] and
    // the test reads ends[1].
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    Redirect redirect;
    redirect.query = net::form_parse(query);
    redirect.connection = Socket(ends[0]);
    auto account = finish_sign_in(state_, use, pending(), std::move(redirect));
    page_.clear();
    char buffer[1024];
    // Reading stops only at end of file, which comes once the Socket holding ends[0] is closed, so
    // finish_sign_in must release the connection before returning or this loop waits forever.
    for (ssize_t n; (n = ::read(ends[1], buffer, sizeof buffer)) > 0;) page_.append(buffer, n);
    ::close(ends[1]);
    return account;
  }
  shell::Result<Account> finish(const std::string& query) { return finish(query, services()); }
  // Copies the state under its lock, so checks afterwards hold no lock.
  AuthData data() { return **state_.lock(); }

  TempFolder folder_;
  ScriptedTransport transport_;
  AuthState state_;
  std::string page_;
};

TEST_F(SignInTest, RedeemsTheCodeStoresTheSessionAndThenTellsTheBrowser) {
  transport_.answer(200,
                    granted(id_token(R"({"oid":"o-1","name":"Zoë","preferred_username":"z@x"})")));
  // form_parse turns '+' into a space and the body encodes it back, so the code reaches the
  // endpoint as "the+code".
  auto account = finish("code=the+code&state=state-22");
  ASSERT_TRUE(account.ok()) << account.error();
  EXPECT_EQ(*account, (Account{"o-1", "Zoë", "z@x"}));
  EXPECT_EQ(page_, answer_page(true));
  const auto sent = transport_.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].url, "https://login.test/tenant-x/oauth2/v2.0/token");
  // The pairs go in a fixed order; the scope gets " openid profile offline_access" appended, with
  // spaces sent as '+'.
  EXPECT_EQ(sent[0].body,
            "client_id=client-x&grant_type=authorization_code&code=the+code"
            "&redirect_uri=http%3A%2F%2Flocalhost%3A40000&code_verifier=verifier-43"
            "&scope=api%3A%2F%2Fsync%2FTasks+openid+profile+offline_access");
  const Session stored{"tenant-x", "client-x", "api://sync/Tasks", "refresh-1", *account};
  // The stored scope is the one requested, without the appended names.
  EXPECT_EQ(data().session, stored) << "the scope is stored without the suffix";
  EXPECT_EQ(data().access_token, "access-1");
  // 1,800,000,000 + 3600 = 1,800,003,600.
  EXPECT_EQ(data().expires_at, kNow + 3600);
  // A new SessionFile with its own MemoryKeys reads the saved session back from disk.
  EXPECT_EQ(services().file.load(), stored);
}

TEST_F(SignInTest, ReadsTheAccountFromAnyShapeOfPayload) {
  struct Case {
    std::string token;
    Account account;
  };
  for (const Case& c : std::vector<Case>{
           {id_token(R"({"oid":"o","preferred_username":"p"})", true), {"o", "p", "p"}},
           {id_token(R"({"oid":"o","name":null})", false, true), {"o", "", ""}},
           {id_token(R"({"oid":"o","name":"N","aud":"x"})"), {"o", "N", ""}},
       }) {
    auto account = account_from_id_token(c.token);
    ASSERT_TRUE(account.ok()) << account.error();
    EXPECT_EQ(*account, c.account) << c.token;
  }
}

// A row of the failure table; name labels the generated test through PrintTo and the name
// generator below.
struct Failure {
  std::string name;
  friend void PrintTo(const Failure& row, std::ostream* os) { *os << row.name; }
  std::string query;
  // Queues the transport's answer; null for rows that fail before any request is sent.
  std::function<void(ScriptedTransport&)> script;
  std::string answer;  // the whole text, or its start when it ends in "…"
};

class SignInFailures : public SignInTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(SignInFailures, AnswerTheirTextAndKeepTheEarlierSession) {
  // Only rows that reach the token endpoint have a script.
  if (GetParam().script) GetParam().script(transport_);
  auto account = finish(GetParam().query);
  ASSERT_FALSE(account.ok());
  std::string expected = GetParam().answer;
  // A trailing "…" asks for a prefix match, for messages whose tail comes from a parser; "…" takes
  // several bytes in UTF-8, so its whole byte size is cut off.
  if (expected.ends_with("…")) {
    expected.resize(expected.size() - std::string("…").size());
    EXPECT_TRUE(account.error().starts_with(expected)) << account.error();
  } else {
    EXPECT_EQ(account.error(), expected);
  }
  // Whatever fails, the browser gets the failure page, and the earlier session, the empty cache
  // and the missing file all stay as they were.
  EXPECT_EQ(page_, answer_page(false)) << "the browser never hears of a success that was not";
  EXPECT_EQ(data().session, kEarlier);
  EXPECT_FALSE(data().access_token.has_value());
  EXPECT_FALSE(fs::exists(file()));
}

// Claims that parse, for rows meant to fail at a later step.
const auto kGood = R"({"oid":"o"})";

// The rows follow the flow: an error returned instead of a code, no code, the endpoint refusing,
// unreachable, answering another error or non-JSON, then a grant whose id token or refresh token
// is missing or unreadable. invalid_grant maps to SIGNIN_REQUIRED; other errors give their
// description when there is one, otherwise their code.
INSTANTIATE_TEST_SUITE_P(
    Table, SignInFailures,
    ::testing::Values(
        Failure{"ErrorWithDescription",
                "error=access_denied&error_description=The+user+said+no&state=state-22", nullptr,
                "The user said no"},
        Failure{"ErrorWithoutDescription", "state=state-22&error=access_denied", nullptr,
                "access_denied"},
        Failure{"NoCode", "state=state-22", nullptr, "Sign-in response had no code"},
        Failure{"RedemptionRefused", "code=c&state=state-22",
                [](auto& t) { t.answer(400, R"({"error":"invalid_grant"})"); }, SIGNIN_REQUIRED},
        Failure{"RedemptionUnsendable", "code=c&state=state-22",
                [](auto& t) { t.fail(net::FailureKind::Unsendable, "connect failed"); },
                "network: connect failed"},
        Failure{"RedemptionOtherError", "code=c&state=state-22",
                [](auto& t) {
                  t.answer(400, R"({"error":"invalid_request","error_description":"bad"})");
                },
                "bad"},
        Failure{"RedemptionHtml", "code=c&state=state-22", [](auto& t) { t.answer(502, "<html>"); },
                "error decoding response body"},
        Failure{"NoIdToken", "code=c&state=state-22",
                [](auto& t) {
                  // A grant without an id token is refused even though it carries the other
                  // tokens.
                  t.answer(200, R"({"access_token":"a","expires_in":1,"refresh_token":"r"})");
                },
                "No id token"},
        Failure{"IdTokenWithoutDot", "code=c&state=state-22",
                [](auto& t) { t.answer(200, granted("nodots")); }, "malformed id token"},
        Failure{"PayloadNotBase64url", "code=c&state=state-22",
                [](auto& t) { t.answer(200, granted("h.e+yJ.s")); }, "invalid base64url: …"},
        Failure{"PayloadNotClaims", "code=c&state=state-22",
                [](auto& t) { t.answer(200, granted(id_token(R"({"oid":5})"))); },
                "struct Claims: key \"oid\" holds a whole number, expected a text"},
        Failure{"PayloadNotJson", "code=c&state=state-22",
                [](auto& t) { t.answer(200, granted(id_token("not json"))); },
                "struct Claims: parse error…"},
        Failure{"NoRefreshToken", "code=c&state=state-22",
                [](auto& t) { t.answer(200, granted(id_token(kGood), false)); },
                "No refresh token"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SignInTest, ASessionThatCannotBeSavedLeavesTheEarlierOne) {
  transport_.answer(200, granted(id_token(kGood)));
  // Only the file is swapped, so redemption succeeds and only the save fails.
  const SessionFile refused(sealing_protector(std::make_shared<NoKeys>()), file().string());
  AuthServices use = services();
  use.file = refused;
  auto account = finish("code=c&state=state-22", use);
  ASSERT_FALSE(account.ok());
  // The key store's error reaches the caller, the browser hears of failure, and memory keeps the
  // earlier session.
  EXPECT_EQ(account.error(), "no keyring here");
  EXPECT_EQ(page_, answer_page(false));
  EXPECT_EQ(data().session, kEarlier);
}

// No transport, because beginning a sign-in sends nothing; the path is not expected to exist, and
// only the key store matters, as the NoKeys case in RefusesBeforeTheBrowserOpens shows.
AuthServices begin_services(std::shared_ptr<KeyStore> keys = std::make_shared<MemoryKeys>()) {
  return AuthServices{SessionFile(sealing_protector(std::move(keys)), "/nonexistent/auth.json"),
                      nullptr, "https://login.test", [] { return kNow; }};
}

// Any local account can read a process's arguments: the browser is given an owner-only page that
// forwards to the authorize address, never the address with its state and challenge.
TEST(BeginSignIn, OpensAnOwnerOnlyPageThatForwardsToTheAuthorizeAddress) {
  TempFolder runtime;
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  std::string opened;
  auto pending = begin_sign_in({"tenant", "client", ""}, begin_services(),
                               [&](const std::string& address) -> shell::Result<void> {
                                 opened = address;
                                 return {};
                               });
  old ? ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(pending.ok()) << pending.error();
  // The verifier and state have fixed lengths.
  EXPECT_EQ(pending->verifier.size(), 43u);
  EXPECT_EQ(pending->state.size(), 22u);
  EXPECT_EQ(pending->redirect_uri, "http://localhost:" + std::to_string(pending->listener.port));
  EXPECT_TRUE(::fcntl(pending->listener.socket.get(), F_GETFD) & FD_CLOEXEC)
      << "the browser started next must not inherit the listener";
  // Where the host has IPv6 loopback, a second listener on [::1] must also be open and
  // close-on-exec.
  if (ipv6_loopback()) {
    ASSERT_TRUE(pending->listener.ipv6) << "[::1] listens before the browser starts";
    EXPECT_TRUE(::fcntl(pending->listener.ipv6.get(), F_GETFD) & FD_CLOEXEC);
  }

  // Rebuilds the authorize address from the pending values, to compare with what the page forwards
  // to.
  const std::string address =
      authorize_address("https://login.test", pending->request, pending->redirect_uri,
                        code_challenge(pending->verifier), pending->state);
  EXPECT_EQ(opened, "file://" + pending->page.path());
  EXPECT_EQ(opened.find(pending->state), std::string::npos);
  EXPECT_EQ(opened.find(code_challenge(pending->verifier)), std::string::npos);
  const fs::path page = pending->page.path();
  // The page lies in its own folder directly inside the runtime folder; folder 0700, page 0600.
  EXPECT_EQ(page.parent_path().parent_path(), runtime.path());
  EXPECT_EQ(mode_of(page.parent_path()), 0700u);
  EXPECT_EQ(mode_of(page), 0600u);
  EXPECT_EQ(read_file(page), forward_page_html(address));
  EXPECT_EQ(forwarded_address(opened), address);

  // Overwriting pending destroys the earlier PendingSignIn, whose page must take its folder with
  // it.
  pending = shell::fail("done");
  EXPECT_FALSE(fs::exists(page.parent_path())) << "the page goes with the sign-in";
}

TEST(ForwardPage, EscapesTheAddressAndNamesItsFileAsAnAddress) {
  // The address is HTML-escaped inside the refresh tag: &, ', ", < and > become entities.
  EXPECT_NE(forward_page_html("https://l/a?b=1&c='\"<>")
                .find("content=\"0;url=https://l/a?b=1&amp;c=&#39;&quot;&lt;&gt;\""),
            std::string::npos);
  TempFolder base;
  fs::create_directories(base.path() / "with space");
  auto page = ForwardPage::write("https://l/", (base.path() / "with space").string());
  ASSERT_TRUE(page.ok()) << page.error();
  // The file address percent-encodes the space in the folder name.
  EXPECT_NE(page->url().find("/with%20space/tasklark-sign-in-"), std::string::npos) << page->url();
  EXPECT_EQ(forwarded_address(page->url()), "https://l/");
  // Writing into a folder that does not exist fails instead of creating it.
  auto refused = ForwardPage::write("https://l/", (base.path() / "missing").string());
  EXPECT_FALSE(refused.ok());
}

TEST(BeginSignIn, RefusesBeforeTheBrowserOpens) {
  bool opened = false;
  auto open = [&](const std::string&) -> shell::Result<void> {
    opened = true;
    return {};
  };
  // A tenant that is not one path segment is refused.
  EXPECT_FALSE(begin_sign_in({"../common", "c", "s"}, begin_services(), open).ok());
  // The session could not be kept: the user hears so now, not after the whole browser flow.
  auto no_keys = begin_sign_in({"t", "c", "s"}, begin_services(std::make_shared<NoKeys>()), open);
  ASSERT_FALSE(no_keys.ok());
  EXPECT_EQ(no_keys.error(), "no keyring here");
  // Neither refusal reached the opener.
  EXPECT_FALSE(opened);
  // A failure to open the browser comes back as begin_sign_in's own error, text unchanged.
  auto failed = begin_sign_in({"t", "c", "s"}, begin_services(), [](const std::string&) {
    return shell::Result<void>(shell::fail("xdg-open: No such file or directory"));
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "xdg-open: No such file or directory");
}

TEST(OpenInBrowser, StartsTheProgramWithTheAddressAsOneArgument) {
  TempFolder folder;
  const fs::path bin = folder.path() / "bin";
  fs::create_directories(bin);
  const fs::path seen = folder.path() / "seen";
  {
    // A script named xdg-open, first on PATH, records the argument count and first argument,
    // writing a .tmp file and renaming it so the test never reads half a record.
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << seen.string() << ".tmp'\n/bin/mv '"
           << seen.string() << ".tmp' '" << seen.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // PATH holds only the script's folder during the call and is restored right after.
  const std::string old_path = std::getenv("PATH");
  ::setenv("PATH", bin.c_str(), 1);
  // The address carries shell metacharacters; it must arrive as one argument, and the command
  // inside it must never run.
  const std::string address = "https://l/t?a=1&b=$(touch x);c";
  auto opened = open_in_browser(address);
  ::setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(opened.ok()) << opened.error();
  // The script renames its record into place when done.
  while (!fs::exists(seen)) std::this_thread::yield();
  // "1|" shows exactly one argument was passed.
  EXPECT_EQ(read_file(seen), "1|" + address);
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

}  // namespace
}  // namespace tasklark::auth
