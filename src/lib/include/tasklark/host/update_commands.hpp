#pragma once
// The update commands: check_for_updates, perform_update and get_show_changelog_flag.

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tasklark/host/update_install.hpp"
#include "tasklark/shell/app.hpp"
#include "tasklark/update/check.hpp"

namespace tasklark::host {

// What the update commands work with: in the program, the build settings, the HTTPS client and
// the running program file; tests pass their own.
struct UpdateEnvironment {
  using PathStep = std::function<shell::Result<void>(const std::filesystem::path&)>;
  update::UpdaterSettings settings;
  update::Transport transport;
  std::function<shell::Result<std::filesystem::path>()> program;
  // The start-up check of a new program file, before it is installed.
  PathStep start_check;
  // Starts the installed program in this one's place; answers once it has come up.
  PathStep restart;
  // Named points of an install; tests end the process there.
  InstallStage stage;
};

UpdateEnvironment program_update_environment();
// The HTTPS client with this trust.
update::Transport program_transport(const net::Trust& trust);

shell::Result<bool> check_for_updates(const UpdateEnvironment& env);
// Ends the program through `app.exit(0)` when there is nothing to install or once the new program
// has come up; a failure leaves it running, with its program file as it was.
shell::Result<void> perform_update(shell::App& app, const UpdateEnvironment& env);
shell::Result<std::string> get_show_changelog_flag(const UpdateEnvironment& env);

// Matches the three names and hands the call to the runtime; answers whether it did.
bool invoke_update_command(shell::App& app, std::string_view name, const shell::Resolver& resolver);

}  // namespace tasklark::host
