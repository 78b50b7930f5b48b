#pragma once
// The parameter strings an update installer is started with on Windows. Pure, so the Windows seam
// is testable here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tasklark::update {

enum class InstallMode { Passive, Quiet, BasicUi };

// One argument by the Windows command-line convention: quoted when empty or holding a space, a tab
// or "/"; quotes and the backslashes before them escaped.
std::string quote_windows_arg(std::string_view arg);

// "/P /R /UPDATE /ARGS <args>" in the passive mode.
std::string installer_parameters(InstallMode mode, const std::vector<std::string>& args);

// msiexec.exe under %SYSTEMROOT%\System32, or plain msiexec.exe without the variable.
std::string msiexec_path(const std::optional<std::string>& system_root);

// "/i <package> /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"...\"".
std::string msi_parameters(InstallMode mode, std::string_view package_path,
                           const std::vector<std::string>& args);

}  // namespace tasklark::update
