/*
 * Sends one HTTPS request per call through a fresh libcurl handle. Client::send checks the address
 * and headers, loads the curl table, builds the trust bundle, and sets protocols, proxy, time
 * limits, method, body and headers on the handle. A Transfer on send's stack is shared with the
 * body, header and progress callbacks, which record size overruns, a sink's stop and stalls as
 * flags. After easy_perform those flags and the curl code are turned into one Failure, or the
 * Response with its status.
 */
#include "tasklark/net/https.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>

#include "curl_api.hpp"

namespace tasklark::net {
namespace {

using Clock = std::chrono::steady_clock;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Trailing CR and LF are cut as well because libcurl hands header lines over with their line
// ending.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// What would end a header line or a C string early, and so change what is sent.
bool has_break(std::string_view text) {
  // The explicit length keeps the NUL in the set; a plain literal would end at it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What one transfer sees, shared with libcurl's callbacks.
struct Transfer {
  const CurlApi* curl = nullptr;
  CURL* handle = nullptr;
  const Request* request = nullptr;
  const std::function<bool(std::string_view)>* sink = nullptr;
  Response response;
  // Counts every body byte handed over, including those a sink consumed.
  std::uint64_t received = 0;
  bool too_large = false;
  bool sink_stopped = false;
  bool stalled = false;
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
};

// Returning fewer bytes than given makes libcurl end the transfer; the flags tell send which cause
// it was.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.last_activity = Clock::now();
  t.received += n;
  // The limit is checked before the chunk is passed on, so neither sink nor body ever gets a byte
  // past max_body.
  if (t.received > t.request->limits.max_body) {
    t.too_large = true;
    return 0;
  }
  const std::string_view chunk(data, n);
  if (t.sink) {
    if (!(*t.sink)(chunk)) {
      t.sink_stopped = true;
      return 0;
    }
  } else {
    t.response.body.append(chunk);
  }
  return n;
}

// Example: "Content-Type: text/html\r\n" is stored as {"content-type", "text/html"}. The blank
// line closing the headers has no colon and is skipped.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.last_activity = Clock::now();
  const std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect or an interim 1xx): only the last one's headers count.
    t.response.headers.clear();
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  t.response.headers.push_back(
      {lower(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  return n;
}

// libcurl calls this about once a second while idle: often enough for a stall limit in seconds.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& t = *static_cast<Transfer*>(user);
  const auto now = Clock::now();
  curl_off_t handshake_done = 0;
  t.curl->easy_getinfo(t.handle, CURLINFO_APPCONNECT_TIME_T, &handshake_done);
  // Until the TLS handshake is done, the connect limit applies instead.
  if (handshake_done == 0) t.last_activity = now;
  // Any change in either byte counter counts as activity.
  if (down != t.last_down || up != t.last_up) {
    t.last_down = down;
    t.last_up = up;
    t.last_activity = now;
  }
  if (now - t.last_activity > t.request->limits.stall) {
    t.stalled = true;
    // A non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which describe reports
    // as "stalled".
    return 1;
  }
  return 0;
}

// Deleters call through the loaded table, since libcurl is not linked directly.
struct EasyDeleter {
  const CurlApi* curl;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct ListDeleter {
  const CurlApi* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};

// Groups curl codes into a short kind for the message; detail is the handle's error buffer and is
// used when non-empty, else curl's generic text for the code.
std::string describe(CURLcode code, const Transfer& t, const char* detail) {
  std::string kind;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      kind = "name lookup failed";
      break;
    case CURLE_COULDNT_CONNECT:
      kind = "connection failed";
      break;
    case CURLE_OPERATION_TIMEDOUT:
      kind = "time limit reached";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      kind = "TLS failed";
      break;
    case CURLE_ABORTED_BY_CALLBACK:
      kind = t.stalled ? "stalled" : "request aborted";
      break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      kind = "connection broken";
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      kind = "too many redirects";
      break;
    default:
      kind = "request failed";
      break;
  }
  std::string message = kind + " (" + t.request->url + "): ";
  if (code == CURLE_ABORTED_BY_CALLBACK && t.stalled) {
    message += "no byte for " + std::to_string(t.request->limits.stall.count()) + " ms";
  } else {
    message += (detail && *detail) ? detail : t.curl->easy_strerror(code);
  }
  return message;
}

// Only the first eight characters are compared, ignoring case.
bool is_https(std::string_view url) { return lower(url.substr(0, 8)) == "https://"; }

}  // namespace

// The first header with that name in arrival order; names were stored in lower case, so the
// argument must be too.
std::optional<std::string> Response::header(std::string_view lower_case_name) const {
  for (const auto& h : headers) {
    if (h.name == lower_case_name) return h.value;
  }
  return std::nullopt;
}

Client::Client(Trust trust, Proxy proxy) : trust_(std::move(trust)), proxy_(std::move(proxy)) {}

// No sink: the body is collected in the Response.
Outcome Client::send(const Request& request) const { return send(request, nullptr); }

Outcome Client::send(const Request& request,
                     const std::function<bool(std::string_view chunk)>& sink) const {
  // These checks run before libcurl is loaded, so a refused request costs no library load.
  if (!is_https(request.url)) {
    return Failure{FailureKind::Refused, "only https addresses are allowed (" + request.url + ")"};
  }
  if (has_break(request.url)) {
    return Failure{FailureKind::Refused, "malformed address (" + request.url + ")"};
  }
  for (const auto& h : request.headers) {
    // A colon in a name would move the split between name and value in the sent line.
    if (h.name.empty() || has_break(h.name) || has_break(h.value) ||
        h.name.find(':') != std::string::npos) {
      return Failure{FailureKind::Refused, "malformed request header \"" + h.name + "\""};
    }
  }

  const auto& loaded = curl_api();
  if (!loaded) return Failure{FailureKind::Unsendable, loaded.error()};
  const CurlApi& curl = *loaded;
  std::unique_ptr<CURL, EasyDeleter> easy(curl.easy_init(), EasyDeleter{&curl});
  if (!easy) return Failure{FailureKind::Unsendable, "cannot start an HTTP request"};
  CURL* h = easy.get();

  std::string ca_bundle;
  if (!trust_.extra_ca_file.empty()) {
    const auto extra = read_file(trust_.extra_ca_file.c_str());
    if (!extra) {
      return Failure{FailureKind::Refused,
                     "cannot read the certificate authority file " + trust_.extra_ca_file};
    }
    // The system store and the extra authority as one bundle.
    char* system_bundle = nullptr;
    curl.easy_getinfo(h, CURLINFO_CAINFO, &system_bundle);
    // CURLINFO_CAINFO gives the default bundle path; if it is absent or unreadable, the extra
    // authority alone is trusted.
    if (system_bundle) ca_bundle = read_file(system_bundle).value_or("");
    ca_bundle += "\n" + *extra;
  }

  Transfer t;
  t.curl = &curl;
  t.handle = h;
  t.request = &request;
  t.sink = sink ? &sink : nullptr;
  // Handed to libcurl as its error buffer, so it must stay alive until easy_perform returns.
  char error[CURL_ERROR_SIZE] = {};

  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl.easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // Both the first address and every redirect are limited to https; a redirect elsewhere ends as
  // CURLE_UNSUPPORTED_PROTOCOL.
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Keeps libcurl from using signals for its time limits, which a process with several threads
  // needs.
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_VERBOSE, 0L);
  // An empty proxy or no-proxy list still overrides the environment: curl reads nothing itself.
  curl.easy_setopt(h, CURLOPT_PROXY, proxy_.for_address(request.url).c_str());
  curl.easy_setopt(h, CURLOPT_NOPROXY, proxy_.no_proxy.c_str());
  // Keeps the proxy's CONNECT answer out of on_header, so headers hold only the server's answer.
  curl.easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!ca_bundle.empty()) {
    // NOCOPY means libcurl reads ca_bundle in place; the string lives in this scope until
    // easy_perform ends.
    curl_blob blob{ca_bundle.data(), ca_bundle.size(), CURL_BLOB_NOCOPY};
    curl.easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
  }

  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect.count()));
  // A total of zero is passed as zero, which libcurl takes as no overall limit.
  curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limits.total.count()));
  // curl_off_t is signed, so the limit is clamped to its maximum. This lets libcurl refuse an
  // announced size early with CURLE_FILESIZE_EXCEEDED, beside the byte count in on_body.
  curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<std::uint64_t>(
                       request.limits.max_body, std::numeric_limits<curl_off_t>::max())));
  // The progress callback, and so stall detection, is enabled only when a stall limit is set.
  if (request.limits.stall.count() > 0) {
    curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl.easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  }

  if (request.follow_redirects) {
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  }

  // A POST or PUT with an empty body still sends a zero-length body.
  const bool with_body =
      !request.body.empty() || request.method == "POST" || request.method == "PUT";
  if (with_body) {
    // The size is given explicitly so a body containing NUL bytes is sent whole; the data is read
    // from request.body, which outlives the transfer.
    curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl.easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
  }
  // libcurl sends POST when fields are set and GET otherwise; any other method is named
  // explicitly. For example DELETE with no body, or GET with a body, gets CUSTOMREQUEST.
  if (request.method == "HEAD") {
    curl.easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (request.method != (with_body ? "POST" : "GET")) {
    curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  std::unique_ptr<curl_slist, ListDeleter> headers(nullptr, ListDeleter{&curl});
  auto add_header = [&headers, &curl](const std::string& line) {
    // The list is released to slist_append and its returned head taken back, so the unique_ptr
    // always owns the current head.
    headers.reset(curl.slist_append(headers.release(), line.c_str()));
  };
  bool has_content_type = false;
  for (const auto& header : request.headers) {
    has_content_type = has_content_type || lower(header.name) == "content-type";
    add_header(header.name + ": " + header.value);
  }
  // Only what the caller set: no content type of curl's choosing, no 100-continue round trip.
  if (with_body && !has_content_type) add_header("Content-Type:");
  add_header("Expect:");
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl.easy_setopt(h, CURLOPT_HEADERDATA, &t);

  // Set just before the transfer, so time spent building the handle does not count toward a stall.
  t.last_activity = Clock::now();
  const CURLcode code = curl.easy_perform(h);
  // Checked before the curl code, since an overrun in on_body shows up only as a generic write
  // error.
  if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return Failure{FailureKind::TooLarge, "answer larger than " +
                                              std::to_string(request.limits.max_body) + " bytes (" +
                                              request.url + ")"};
  }
  if (t.sink_stopped) {
    return Failure{FailureKind::Refused, "the receiver stopped the transfer (" + request.url + ")"};
  }
  // With an https start address already checked, this code can come only from a redirect.
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    return Failure{FailureKind::Refused,
                   "redirect to an address that is not https refused (" + request.url + ")"};
  }
  if (code == CURLE_URL_MALFORMAT) {
    return Failure{FailureKind::Refused, "malformed address (" + request.url + ")"};
  }
  if (code != CURLE_OK) return Failure{FailureKind::Unsendable, describe(code, t, error)};
  // The status is read only after a successful transfer; it belongs to the last answer when
  // redirects were followed.
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.response.status);
  return std::move(t.response);
}

}  // namespace tasklark::net
