/*
 * Builds the program's settings once, on first call, from values fixed when the program is built.
 * A test build can replace several of them from non-empty environment variables, and turns on the
 * page probe when a probe folder is given; other builds read no environment. The function-local
 * static is initialised once even with concurrent first calls, and every call returns the same
 * object.
 */
#include "tasklark/host/build_settings.hpp"

#include <cstdlib>

#include "tasklark/manifest/context.hpp"
#include "tasklark/manifest/update_settings.hpp"

#ifdef TASKLARK_TEST_BUILD
#include "tasklark/host/page_probe.hpp"
#endif

#ifndef TASKLARK_IDENTITY_LOGIN_BASE
#error "TASKLARK_IDENTITY_LOGIN_BASE must be set by the build"
#endif

namespace tasklark::host {
namespace {

#ifdef TASKLARK_TEST_BUILD
void take(std::string& setting, const char* name) {
  // An unset or empty variable leaves the built-in value in place.
  if (const char* value = std::getenv(name); value && *value) setting = value;
}
#endif

BuildSettings make() {
  BuildSettings s;
  s.identity_login_base = TASKLARK_IDENTITY_LOGIN_BASE;
  s.update_endpoint = std::string(manifest::UPDATE_ENDPOINT);
  s.update_public_key = std::string(manifest::UPDATE_PUBLIC_KEY);
#ifdef TASKLARK_VERSION_OVERRIDE
  s.version = TASKLARK_VERSION_OVERRIDE;
#else
  s.version = manifest::VERSION;
#endif
#ifdef TASKLARK_TEST_BUILD
  s.test_build = true;
  take(s.trust.extra_ca_file, "TASKLARK_TEST_CA_FILE");
  take(s.identity_login_base, "TASKLARK_TEST_IDENTITY_LOGIN_BASE");
  take(s.update_endpoint, "TASKLARK_TEST_UPDATE_ENDPOINT");
  take(s.update_public_key, "TASKLARK_TEST_UPDATE_PUBLIC_KEY");
  take(s.web_server_certificate_file, "TASKLARK_TEST_SERVER_CERT_FILE");
  take(s.sync_server_base, "TASKLARK_TEST_SYNC_SERVER_BASE");
  take(s.page_probe_folder, "TASKLARK_TEST_PAGE_PROBE");
  // The probe is turned on only when its folder variable is set.
  if (!s.page_probe_folder.empty()) s.page_probe = start_page_probe;
#endif
  return s;
}

}  // namespace

const BuildSettings& build_settings() {
  static const BuildSettings settings = make();
  return settings;
}

}  // namespace tasklark::host
