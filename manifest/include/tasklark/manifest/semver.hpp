#pragma once
// Semantic versions: the program's own, and (for the update check) the ones a release manifest
// names.

#include <optional>
#include <string_view>

#include "tasklark/shell/context.hpp"

namespace tasklark::manifest {

using shell::SemanticVersion;

// None for anything that is not MAJOR.MINOR.PATCH[-PRE][+BUILD] with numbers without leading zeros.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: numbers first; a version with a pre-release comes before the same one without.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace tasklark::manifest
