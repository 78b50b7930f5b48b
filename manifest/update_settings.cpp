/*
 * Takes the updater's endpoint and public key from preprocessor values the build must define, and
 * hands them to the shell as its updater configuration.
 */
#include "tasklark/manifest/update_settings.hpp"

#ifndef TASKLARK_UPDATE_ENDPOINT
#error "TASKLARK_UPDATE_ENDPOINT must be set by the build"
#endif
#ifndef TASKLARK_UPDATE_PUBLIC_KEY
#error "TASKLARK_UPDATE_PUBLIC_KEY must be set by the build"
#endif

namespace tasklark::manifest {

const std::string_view UPDATE_ENDPOINT = TASKLARK_UPDATE_ENDPOINT;
const std::string_view UPDATE_PUBLIC_KEY = TASKLARK_UPDATE_PUBLIC_KEY;

shell::UpdaterConfig update_settings() {
  return {{std::string(UPDATE_ENDPOINT)}, std::string(UPDATE_PUBLIC_KEY)};
}

}  // namespace tasklark::manifest
