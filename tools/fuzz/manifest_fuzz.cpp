// Fuzz target: the release manifest as the update endpoint serves it, through the choice of a
// package and the version comparison the check makes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "require.hpp"
#include "tasklark/manifest/semver.hpp"
#include "tasklark/update/release_manifest.hpp"
#include "tasklark/update/target.hpp"

namespace {

using tasklark::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tasklark;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto read = update::read_release_manifest(body);
  if (!read) {
    require(!read.error().empty());
    return 0;
  }
  // Either a manifest or the reason it is none.
  require(read->manifest.has_value() == read->invalid.empty());
  if (!read->manifest) return 0;
  const update::ReleaseManifest& m = *read->manifest;

  // The version read is the one its text says, and it orders like itself.
  const auto again = manifest::parse_semantic_version(m.version_text);
  require(again && manifest::compare_versions(*again, m.version) == 0);
  const manifest::SemanticVersion ours{0, 84, 0, {}};
  require(manifest::compare_versions(m.version, ours) ==
          -manifest::compare_versions(ours, m.version));

  for (const update::Target& target :
       {update::current_target(), update::Target{"windows", "x86_64", "nsis"}}) {
    const auto keys = update::platform_keys(target);
    const auto chosen = update::choose_package(m, keys);
    if (!chosen) continue;
    // A package is only ever one the manifest lists.
    if (m.platforms) {
      bool listed = false;
      for (const auto& key : keys) {
        const auto it = m.platforms->find(key);
        if (it != m.platforms->end()) {
          listed = it->second.url == chosen->url && it->second.signature == chosen->signature;
          break;
        }
      }
      require(listed);
    } else {
      require(m.url && m.signature && chosen->url == *m.url && chosen->signature == *m.signature);
    }
  }
  return 0;
}
