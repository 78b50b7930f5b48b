#pragma once
// HTTPS requests over libcurl, shared by sign-in, tokens and updates: a fresh handle per request,
// the system's CA store (plus a test authority in test builds only), the user's proxy variables,
// and a time limit on every request. Errors come back as values; nothing here throws or logs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tasklark/net/proxy.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::net {

struct Header {
  std::string name;
  std::string value;
};

struct Limits {
  std::chrono::milliseconds connect{10'000};
  // The whole exchange; zero means none (a download then relies on `stall`).
  std::chrono::milliseconds total{30'000};
  // Fails when no byte arrives for this long; zero means none.
  std::chrono::milliseconds stall{0};
  // An answer body past this fails with `FailureKind::TooLarge`, and nothing more is read.
  std::uint64_t max_body = std::uint64_t{1} << 20;
};

struct Request {
  std::string method = "GET";
  std::string url;  // https only; anything else fails before a byte is sent
  std::vector<Header> headers;
  std::string body;  // sent as it stands for POST and PUT
  Limits limits;
  // Redirects are followed only when asked, at most five, and only to https addresses.
  bool follow_redirects = false;
};

struct Response {
  long status = 0;
  std::vector<Header> headers;  // names in lower case, in arrival order
  std::string body;             // empty when the body went to a sink
  std::optional<std::string> header(std::string_view lower_case_name) const;
};

enum class FailureKind {
  Unsendable,  // no HTTP answer: name lookup, connect, TLS, reset, time limit, stall
  TooLarge,    // the answer passed `max_body`
  Refused,  // our own request was refused before sending (not https, bad address, a sink said stop)
};

struct Failure {
  FailureKind kind;
  std::string message;  // for logs and tests; callers show their own texts
};

using Outcome = std::variant<Response, Failure>;

// Where trust comes from. A release build passes nothing: the system store only.
struct Trust {
  std::string extra_ca_file;  // a PEM file of a test authority, trusted beside the system store
};

class Client {
 public:
  explicit Client(Trust trust = {}, Proxy proxy = Proxy::from_environment());

  Outcome send(const Request& request) const;
  // Streams the body to `sink` as it arrives; a sink that answers false ends the request with
  // `FailureKind::Refused`. `max_body` still applies.
  Outcome send(const Request& request,
               const std::function<bool(std::string_view chunk)>& sink) const;

 private:
  Trust trust_;
  Proxy proxy_;
};

// Loads the HTTPS library now rather than at the first request; fails with the loader's words.
shell::Result<void> load_https_library();

}  // namespace tasklark::net
