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

// On Linux an executable as it is, or the first archive entry named "tasklark" or ending in
// ".AppImage"; on Windows an installer or package, or the first archive entry ending in ".exe" or
// ".msi". Only that entry is read, into memory, at most `max_size` bytes.
shell::Result<Installable> installable(std::string bytes, const Target& target,
                                       std::uint64_t max_size);

}  // namespace tasklark::update
