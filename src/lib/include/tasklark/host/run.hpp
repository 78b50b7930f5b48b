#pragma once
// The program's entry: facilities, host routines, the manifest on its own thread, then the loop.

#include <functional>
#include <string_view>

#include "tasklark/shell/app.hpp"

namespace tasklark::host {

using ManifestBuilder = std::function<shell::Context()>;

inline constexpr std::size_t MANIFEST_STACK_SIZE = 8 * 1024 * 1024;
inline constexpr std::string_view MANIFEST_FAILED = "creating the generated manifest failed";

// The builder with the seven facilities in order and the three host routines.
shell::Builder app_builder();

// Builds the manifest on a thread of its own with an 8 MiB stack and waits for it. A thread that
// cannot be made, or a builder that throws, is a fatal stop.
shell::Context build_manifest(const ManifestBuilder& build);

// Adds the build settings' trust for the web views (a test program's server certificate) to the
// context; the release program's adds nothing.
void add_build_trust(shell::Context& context);
// Adds the build settings' boot values for the pages (a test program's server address); an address
// that is not https stops the start.
void add_build_boot_values(shell::Context& context);

// Writes what a finished run must say and answers the process's exit status.
int finish_run(const shell::Result<int>& outcome);

// Writes the message and one line end to standard error and ends the process with status 101.
[[noreturn]] void fatal_stop(std::string_view message);

// Answers the start-up check an update makes of a new program file ("tasklark <version>" on
// standard output, status 0) and ends, before anything else starts; returns for any other start.
void answer_start_check(int argc, char** argv);

// Never returns: the process ends through an exit request or a fatal stop.
[[noreturn]] void run_app(const ManifestBuilder& build);

}  // namespace tasklark::host
