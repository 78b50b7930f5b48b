#pragma once
// Addresses and trust that differ between the release program and the test program. The release
// program (`tasklark`) has them fixed at build time and reads nothing from the environment. The
// test program (`tasklark-test`, same code) may take each from the environment, so tests can point
// it at stand-ins on loopback and trust the test authority they made.
//
// Test program variables: TASKLARK_TEST_CA_FILE, TASKLARK_TEST_IDENTITY_LOGIN_BASE,
// TASKLARK_TEST_UPDATE_ENDPOINT, TASKLARK_TEST_UPDATE_PUBLIC_KEY, TASKLARK_TEST_SERVER_CERT_FILE.

#include <string>

#include "tasklark/net/https.hpp"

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
  // The running version the update facility reports; only an older test program differs from the
  // manifest's (TASKLARK_VERSION_OVERRIDE at build time).
  std::string version;
};

const BuildSettings& build_settings();

}  // namespace tasklark::host
