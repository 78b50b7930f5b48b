#pragma once
// The changelog marker `.show-changelog` beside the program file: the version that ran before an
// update.

#include <filesystem>
#include <string>
#include <string_view>

#include "tasklark/shell/result.hpp"

namespace tasklark::host {

inline constexpr std::string_view kMarkerName = ".show-changelog";

// The place of the running program file (/proc/self/exe), as it was at the first call.
shell::Result<std::filesystem::path> running_program();

// The program file that `link`, the text of /proc/self/exe, names for the running file `self`: once
// that name leads elsewhere (another copy's update renamed a new file over it), the kernel appends
// " (deleted)", which is not part of the name.
std::filesystem::path program_from_link(std::string link, const std::filesystem::path& self);

// The marker beside `program`, or "no parent".
shell::Result<std::filesystem::path> marker_path(const std::filesystem::path& program);

// Written whole (temporary file, then rename).
shell::Result<void> write_marker(const std::filesystem::path& marker, std::string_view version);

// Its trimmed text, deleted once read; empty when it is missing, unreadable or not UTF-8.
std::string take_marker(const std::filesystem::path& marker);

}  // namespace tasklark::host
