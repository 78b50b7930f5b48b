#pragma once
// Installing on Linux: the verified program file replaces the running one and is started in its
// place.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tasklark/shell/result.hpp"

namespace tasklark::host {

// Writes `bytes` beside `program` under a name of our own, syncs it, makes it executable and
// renames it over `program`. A folder that cannot be written changes nothing.
shell::Result<void> replace_program(const std::filesystem::path& program, std::string_view bytes);

// The arguments the running program was started with, its own path first (/proc/self/cmdline).
std::vector<std::string> own_arguments();

// Starts `program` with `args` (the first is its name) and this process's environment.
shell::Result<void> start_program(const std::filesystem::path& program,
                                  const std::vector<std::string>& args);

}  // namespace tasklark::host
