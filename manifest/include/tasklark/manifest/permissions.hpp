#pragma once

#include <array>
#include <string_view>

#include "tasklark/shell/context.hpp"

namespace tasklark::manifest {

// The four windows; all have the same rights.
inline constexpr std::array<std::string_view, 4> WINDOW_LABELS{"main", "quickadd", "shortcuts",
                                                               "themes"};

struct PermittedOperation {
  std::string_view facility;
  std::string_view operation;  // "facility:operation", as the page names it where it sends it
};

// Every shell operation the pages may call: 115 in 16 facilities. The host's own commands are not
// shell operations and are open to every window.
extern const std::array<PermittedOperation, 115> PERMITTED_OPERATIONS;

// The list as the shell enforces it: each operation allowed to the four windows.
shell::PermissionList permission_list();

}  // namespace tasklark::manifest
