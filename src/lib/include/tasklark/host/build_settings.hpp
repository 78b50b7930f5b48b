#pragma once
// Addresses and trust that differ between the release program and the test program. The release
// program (`tasklark`) has them fixed at build time and reads nothing from the environment. The
// test program (`tasklark-test`, same code) may take each from the environment, so tests can point
// it at stand-ins on loopback and trust the test authority they made.
//
// Test program variables: TASKLARK_TEST_CA_FILE, TASKLARK_TEST_IDENTITY_LOGIN_BASE,
// TASKLARK_TEST_UPDATE_ENDPOINT, TASKLARK_TEST_UPDATE_PUBLIC_KEY, TASKLARK_TEST_SERVER_CERT_FILE,
// TASKLARK_TEST_SYNC_SERVER_BASE, TASKLARK_TEST_PAGE_PROBE.

#include <string>

#include "tasklark/net/https.hpp"

namespace tasklark::shell {
class App;
}

namespace tasklark::host {

struct BuildSettings {
  std::string identity_login_base;  // https://host, no trailing "/"
  std::string update_endpoint;
  std::string update_public_key;  // base64 of the minisign public key file
  net::Trust trust;
  bool test_build = false;
  // A server certificate (PEM file) the web views accept for the names in it: the web engine takes
  // no extra authority, only exact certificates. Empty in the release program.
  std::string web_server_certificate_file;
  // The sync server's address the pages use in place of the one they were built with (their boot
  // value `syncServerBase`), so a test's server can listen on any port. Empty in the release
  // program.
  std::string sync_server_base;
  // The test program's page probe (page_probe.hpp) and its folder; none in the release program.
  void (*page_probe)(shell::App& app, const std::string& folder) = nullptr;
  std::string page_probe_folder;
  // The running version the update facility reports; only an older test program differs from the
  // manifest's (TASKLARK_VERSION_OVERRIDE at build time).
  std::string version;
};

const BuildSettings& build_settings();

}  // namespace tasklark::host
