/*
 * Builds the page's Content-Security-Policy string. Each resource kind is limited to the page's
 * own origin, with exceptions for data: and blob: images, data: fonts and inline styles.
 * Connections are also allowed to one sync server over both https and wss. That server's address
 * comes from the boot values when given, and from the build-time default otherwise.
 */
#include "tasklark/shell/content_policy.hpp"

namespace tasklark::shell {

namespace {

// scheme://host[:port] of an https address, without its path; empty when it is none.
std::string authority_of(const std::string& base) {
  constexpr std::string_view scheme = "https://";
  if (!base.starts_with(scheme)) return {};
  const std::string rest = base.substr(scheme.size());
  const auto end = rest.find_first_of("/?#");
  return end == std::string::npos ? rest : rest.substr(0, end);
}

}  // namespace

std::string content_policy(const nlohmann::json& boot_values) {
  std::string base = TASKLARK_SYNC_SERVER_BASE;
  // The boot value replaces the build default only if it is a string. A base that is not https
  // yields an empty authority, leaving connect-src as 'self' alone.
  if (auto given = boot_values.find("syncServerBase");
      given != boot_values.end() && given->is_string())
    base = given->get<std::string>();
  const std::string authority = authority_of(base);
  const std::string server =
      authority.empty() ? "" : " https://" + authority + " wss://" + authority;
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'" +
         server +
         "; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace tasklark::shell
