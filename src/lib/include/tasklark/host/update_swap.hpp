#pragma once
// The swap of an update is undone unless the new program came up. Before the new file takes the
// program's name, a marker beside it names the old file kept there; it goes once the new program
// has come up (its page started, or the install that started it saw it do so). A start that finds
// the marker while no install holds the folder's lock is the start after an install that never
// finished: the old file goes back in place and runs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tasklark/shell/result.hpp"

namespace tasklark::host {

// ".<name>.swap" beside `program`.
std::filesystem::path swap_marker_path(const std::filesystem::path& program);

// Written whole before the rename: `old_name` is the old file's name in the program's folder.
shell::Result<void> write_swap_marker(const std::filesystem::path& program,
                                      std::string_view old_name);

// The old file's name the marker holds, when it holds one an install gives (nothing else is ever
// renamed over the program).
std::optional<std::string> read_swap_marker(const std::filesystem::path& program);

// The swap is settled: the new program came up, or the old one is back.
void drop_swap_marker(const std::filesystem::path& program);

enum class SwapAtStart {
  None,      // no marker
  UnderWay,  // an install holds the folder: it judges the program it started
  Kept,      // the marker was stale (the rename never happened, or its old file is gone)
  PutBack,   // the old file is the program again
};

// What a start does about a marker beside `program`.
shell::Result<SwapAtStart> settle_swap(const std::filesystem::path& program);

// First thing at start, before anything else is loaded: where an earlier install's swap was never
// confirmed, puts the old file back and runs it in this process's place with the same arguments.
void undo_unconfirmed_swap(char** argv);

}  // namespace tasklark::host
