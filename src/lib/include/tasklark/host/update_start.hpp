#pragma once
// Starting a program and knowing it came up: the start-up check of a new program file before it is
// installed, and the start of the installed one in this one's place.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tasklark/shell/result.hpp"

namespace tasklark::host {

// The start-up check: `<program> --version` answers "tasklark <version>" and ends.
inline constexpr std::string_view kVersionArgument = "--version";
inline constexpr std::chrono::milliseconds kStartCheckLimit{30'000};
// How long a started program may take to come up (its page takes the changelog marker).
inline constexpr std::chrono::milliseconds kComeUpLimit{60'000};

// Loads every library the program opens only when it first needs it (HTTPS, update archives), so
// the start-up check fails where any of them is missing; fails with the loader's words.
shell::Result<void> load_libraries_opened_later();

// Runs `file --version` under the program's own name and checks its answer; fails with what
// stopped it ("…: error while loading shared libraries: …", "Exec format error", …).
shell::Result<void> check_program_starts(const std::filesystem::path& file,
                                         std::chrono::milliseconds limit = kStartCheckLimit);

// The arguments the running program was started with, its own path first (/proc/self/cmdline).
std::vector<std::string> own_arguments();

// Starts `program` with `args` (the first is its name) and this process's environment.
shell::Result<pid_t> start_program(const std::filesystem::path& program,
                                   const std::vector<std::string>& args);

// Starts `program` and waits until it took `ready` (a file that exists now), ended, or `limit`
// passed; it is ended then. Only the first answers success.
shell::Result<void> start_until_ready(const std::filesystem::path& program,
                                      const std::vector<std::string>& args,
                                      const std::filesystem::path& ready,
                                      std::chrono::milliseconds limit = kComeUpLimit);

}  // namespace tasklark::host
