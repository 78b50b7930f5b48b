#pragma once
// What the update endpoint is told about this build, and the platform keys a release manifest is
// searched for.

#include <string>
#include <vector>

namespace tasklark::update {

struct Target {
  std::string os;           // "linux"; "windows" for the Windows seam
  std::string arch;         // "x86_64", "aarch64", ...
  std::string bundle_type;  // the packaging mark; "unknown" when the build carries none
};

// linux, this build's architecture, and the bundle kind the build was configured with.
Target current_target();

// "<os>-<arch>-<bundle_type>", then "<os>-<arch>".
std::vector<std::string> platform_keys(const Target& target);

}  // namespace tasklark::update
