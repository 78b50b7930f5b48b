/*
 * Finds whether a newer release exists and fetches its package. check_for_update tries each
 * endpoint in order until one gives a readable release manifest, picks the package for the target
 * platform, and reports an Update only when the manifest's version is above the running one.
 * download_package then fetches that Update's URL with the same headers and a larger size cap,
 * turning transport failures and non-2xx statuses into error text.
 */
#include "tasklark/update/check.hpp"

#include <utility>

#include "tasklark/manifest/semver.hpp"
#include "tasklark/update/placeholders.hpp"
#include "tasklark/update/release_manifest.hpp"

namespace tasklark::update {
namespace {

std::string user_agent(const std::string& version) { return "tasklark-updater/" + version; }

// Codes not listed give an empty phrase.
std::string_view reason_phrase(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

// Appends the phrase when there is one: 404 gives "404 Not Found", 299 gives just "299".
std::string status_text(long status) {
  std::string text = std::to_string(status);
  if (const auto phrase = reason_phrase(status); !phrase.empty()) text += " " + std::string(phrase);
  return text;
}

// Past a cap nothing more is read; the client's own text for anything else.
std::string failure_text(const net::Failure& failure, std::string_view what, std::string_view cap) {
  if (failure.kind == net::FailureKind::TooLarge)
    return "the update " + std::string(what) + " is larger than " + std::string(cap);
  return failure.message;
}

}  // namespace

shell::Result<std::optional<Update>> check_for_update(const UpdaterSettings& settings,
                                                      const Transport& transport) {
  // The running version must parse before any request is made, since the comparison at the end
  // needs it.
  if (settings.endpoints.empty()) return shell::fail("Updater does not have any endpoints set.");
  const auto current = manifest::parse_semantic_version(settings.current_version);
  if (!current) return shell::fail("the running version is not a semantic version");

  std::optional<std::string> remembered;
  std::optional<ReleaseManifest> found;
  // Endpoints are tried in order. A transport failure or an invalid manifest records its message
  // and moves on. Other non-2xx statuses move on without a message. A 204 ends the whole check
  // with no update, and a read error from read_release_manifest stops it too.
  for (const std::string& endpoint : settings.endpoints) {
    net::Request request;
    request.url = replace_placeholders(endpoint, settings.current_version, settings.target);
    request.headers = {{"Accept", "application/json"},
                       {"User-Agent", user_agent(settings.current_version)}};
    // As in download_package, a total of zero leaves the whole request unbounded and only a stall
    // is limited.
    request.limits.total = std::chrono::milliseconds{0};
    request.limits.stall = settings.stall;
    request.limits.max_body = kManifestMaxBytes;
    request.follow_redirects = true;
    const net::Outcome outcome = transport(request);
    if (const auto* failure = std::get_if<net::Failure>(&outcome)) {
      // The cap's text is written here, apart from kManifestMaxBytes.
      remembered = failure_text(*failure, "manifest", "1 MiB");
      continue;
    }
    const auto& response = std::get<net::Response>(outcome);
    if (response.status == 204) return std::optional<Update>();
    if (response.status < 200 || response.status > 299) continue;
    auto read = read_release_manifest(response.body);
    if (!read) return read.take_error();
    if (!read->manifest) {
      remembered = std::move(read->invalid);
      continue;
    }
    found = std::move(read->manifest);
    break;
  }
  // When every endpoint failed, the last recorded message is reported, or the generic text if none
  // recorded one, for example when all gave 404.
  if (!found)
    return shell::fail(remembered.value_or("Could not fetch a valid release JSON from the remote"));

  // The package is chosen whether or not the release is newer, so a manifest without this
  // platform fails the check either way.
  auto package = choose_package(*found, platform_keys(settings.target));
  if (!package) return package.take_error();
  // An equal or older release is no update. For example, with the running version 1.2.0, a
  // manifest at 1.2.0 answers none.
  if (manifest::compare_versions(found->version, *current) <= 0) return std::optional<Update>();
  return std::optional<Update>(Update{settings.current_version, found->version_text, found->notes,
                                      found->pub_date, package->url, package->signature});
}

// Uses the running version from the Update in the User-Agent, matching the check's requests.
shell::Result<std::string> download_package(const Update& update, const Transport& transport,
                                            std::chrono::milliseconds stall) {
  net::Request request;
  request.url = update.download_url;
  request.headers = {{"Accept", "application/octet-stream"},
                     {"User-Agent", user_agent(update.current_version)}};
  // No limit on the whole download, only on a stall.
  request.limits.total = std::chrono::milliseconds{0};
  request.limits.stall = stall;
  request.limits.max_body = kPackageMaxBytes;
  request.follow_redirects = true;
  net::Outcome outcome = transport(request);
  if (const auto* failure = std::get_if<net::Failure>(&outcome))
    return shell::fail(failure_text(*failure, "package", "512 MiB"));
  auto& response = std::get<net::Response>(outcome);
  // For example, a 404 gives "Download request failed with status: 404 Not Found".
  if (response.status < 200 || response.status > 299)
    return shell::fail("Download request failed with status: " + status_text(response.status));
  return std::move(response.body);
}

}  // namespace tasklark::update
