#pragma once

#include <string_view>

namespace tasklark::manifest {

// What each version changed, newest first: a JSON array of { "version", "notes" } objects, one per
// CRLF-terminated line. Answered verbatim by get_versions_json; the page parses it.
extern const std::string_view RELEASE_NOTES;

}  // namespace tasklark::manifest
