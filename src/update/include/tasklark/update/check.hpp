#pragma once
// The update check and the download, over a transport that is the HTTPS client in the program and
// may be anything in tests.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tasklark/net/https.hpp"
#include "tasklark/shell/result.hpp"
#include "tasklark/update/target.hpp"

namespace tasklark::update {

using Transport = std::function<net::Outcome(const net::Request&)>;

inline constexpr std::uint64_t kManifestMaxBytes = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kPackageMaxBytes = std::uint64_t{512} << 20;
// Neither the check nor the download has a limit on its whole time, which a slow link may need:
// both fail once no byte has arrived for this long.
inline constexpr std::chrono::milliseconds kStall{30'000};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;
  std::string current_version;
  Target target;
  std::chrono::milliseconds stall = kStall;
};

struct Update {
  std::string current_version;
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string download_url;
  std::string signature;
};

// None when there is no newer release.
shell::Result<std::optional<Update>> check_for_update(const UpdaterSettings& settings,
                                                      const Transport& transport);

// The package's bytes, held in memory, at most kPackageMaxBytes. Fails when no byte arrives for
// `stall`.
shell::Result<std::string> download_package(const Update& update, const Transport& transport,
                                            std::chrono::milliseconds stall = kStall);

}  // namespace tasklark::update
