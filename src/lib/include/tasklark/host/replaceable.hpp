#pragma once
// Whether this copy can replace its own program file. A per-user install (`--prefix ~/.local`) can;
// a copy installed where the user cannot write (a system folder, a read-only disk) says so and why,
// in words, before anything is downloaded.

#include <filesystem>
#include <string>

#include "tasklark/shell/result.hpp"

namespace tasklark::host {

// Tries to create (and removes) a file beside `program`, as installing an update must.
shell::Result<void> check_replaceable(const std::filesystem::path& program);

// The user's text for a folder the update cannot write to, by the system's error number.
std::string cannot_replace_text(const std::filesystem::path& folder, int error);

}  // namespace tasklark::host
