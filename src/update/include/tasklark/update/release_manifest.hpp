#pragma once
// The release manifest the update endpoint serves, read strictly enough to choose a package.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tasklark/manifest/semver.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::update {

struct ReleasePlatform {
  std::string url;
  std::string signature;
};

struct ReleaseManifest {
  std::string version_text;  // as served, leading "v"s removed
  manifest::SemanticVersion version;
  std::string notes;
  std::string pub_date;
  std::optional<std::map<std::string, ReleasePlatform>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

// The body is not JSON: answers the JSON reader's text. `invalid` is set instead when the JSON is
// not a release manifest (a missing or malformed member), which the check remembers and moves on.
struct ManifestRead {
  std::optional<ReleaseManifest> manifest;
  std::string invalid;
};
shell::Result<ManifestRead> read_release_manifest(std::string_view body);

// The download address and signature for the first key that has both.
shell::Result<ReleasePlatform> choose_package(const ReleaseManifest& manifest,
                                              const std::vector<std::string>& keys);

}  // namespace tasklark::update
