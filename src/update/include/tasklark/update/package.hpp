#pragma once
// What a downloaded package holds, told by its first bytes, and the one file that is installed
// from it.

#include <string>
#include <string_view>

#include "tasklark/shell/result.hpp"
#include "tasklark/update/target.hpp"

namespace tasklark::update {

inline constexpr std::string_view kInvalidFormat = "invalid updater binary format";
inline constexpr std::string_view kNotInArchive =
    "binary for the current target not found in the archive";

enum class PackageKind { Executable, Installer, WindowsInstallerPackage, Archive, Unknown };

// Executable: ELF. Installer: "MZ". Windows Installer package: the compound-file signature.
PackageKind package_kind(std::string_view bytes);

enum class InstallKind { Executable, Installer, WindowsInstallerPackage };
struct Installable {
  InstallKind kind;
  std::string bytes;
};

// On Linux a program of the target's machine (its ELF header) as it is, or the first regular
// archive entry named "tasklark" or ending in ".AppImage" that is such a program; on Windows an
// installer or package, or the first regular archive entry ending in ".exe" or ".msi". Links,
// folders and devices in an archive are passed over. Only the entries looked at are read, into
// memory, at most `max_size` bytes.
shell::Result<Installable> installable(std::string bytes, const Target& target,
                                       std::uint64_t max_size);

// Loads the archive library now rather than at the first archive; fails with the loader's words.
shell::Result<void> load_archive_library();

}  // namespace tasklark::update
