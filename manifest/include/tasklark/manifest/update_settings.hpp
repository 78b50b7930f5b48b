#pragma once

#include <string_view>

#include "tasklark/shell/context.hpp"

namespace tasklark::manifest {

// Build settings (CMake cache: TASKLARK_UPDATE_ENDPOINT, TASKLARK_UPDATE_PUBLIC_KEY).
extern const std::string_view UPDATE_ENDPOINT;
// Base64 of a minisign public key file: its comment line and its key line.
extern const std::string_view UPDATE_PUBLIC_KEY;

// The one endpoint and the public key; no headers, time-out or proxy of their own. The shell
// refuses an endpoint that is not https when the application is built.
shell::UpdaterConfig update_settings();

}  // namespace tasklark::manifest
