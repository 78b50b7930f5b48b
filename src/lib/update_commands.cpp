#include "tasklark/host/update_commands.hpp"

#include "tasklark/host/build_settings.hpp"
#include "tasklark/host/replaceable.hpp"
#include "tasklark/host/states.hpp"
#include "tasklark/host/update_install.hpp"
#include "tasklark/host/update_marker.hpp"
#include "tasklark/host/update_start.hpp"
#include "tasklark/host/update_swap.hpp"
#include "tasklark/update/minisign.hpp"
#include "tasklark/update/package.hpp"

namespace tasklark::host {

update::Transport program_transport(const net::Trust& trust) {
  return
      [client = net::Client(trust)](const net::Request& request) { return client.send(request); };
}

UpdateEnvironment program_update_environment() {
  const BuildSettings& build = build_settings();
  UpdateEnvironment env;
  env.settings = {
      {build.update_endpoint}, build.update_public_key, build.version, update::current_target()};
  env.transport = program_transport(build.trust);
  env.program = running_program;
  env.start_check = [](const std::filesystem::path& file) { return check_program_starts(file); };
  // The new program's page takes the changelog marker when it starts: that is its sign of life.
  env.restart = [](const std::filesystem::path& program) -> shell::Result<void> {
    auto marker = marker_path(program);
    if (!marker) return marker.take_error();
    return start_until_ready(program, own_arguments(), *marker);
  };
  return env;
}

namespace {

// The new program is proved to start, then takes the program's name; the old file stays until the
// new program has come up, and is put back when it does not.
shell::Result<void> install(const UpdateEnvironment& env, const std::filesystem::path& program,
                            std::string_view bytes, std::string_view running_version) {
  auto staged = ProgramInstall::stage(program, bytes, env.stage);
  if (!staged) return staged.take_error();
  if (auto starts = env.start_check(staged->staged()); !starts) return starts;
  // The marker is what the new program takes to show it came up: it must be there now.
  auto marker = marker_path(program);
  if (!marker) return marker.take_error();
  if (auto written = write_marker(*marker, running_version); !written)
    return shell::fail("cannot install the update: " + written.error());
  if (auto swapped = staged->swap_in(); !swapped) return swapped;
  if (auto up = env.restart(program); !up) {
    if (auto back = staged->put_back(); !back) return shell::fail(up.error() + "; " + back.error());
    return shell::fail(up.error() + "; this version was put back");
  }
  staged->commit();
  return {};
}

}  // namespace

shell::Result<bool> check_for_updates(const UpdateEnvironment& env) {
  auto found = update::check_for_update(env.settings, env.transport);
  if (!found) return found.take_error();
  return found->has_value();
}

shell::Result<void> perform_update(shell::App& app, const UpdateEnvironment& env) {
  app.manage<UpdateInstallState>();
  auto state = app.state<UpdateInstallState>();
  if (!state) return state.take_error();
  std::lock_guard one_at_a_time(state->get().mutex);
  // An earlier run handed over to the new program, and this process is ending.
  if (state->get().handed_over) return {};

  auto found = update::check_for_update(env.settings, env.transport);
  if (!found) return found.take_error();
  if (!*found) {
    app.exit(0);
    return {};
  }
  const update::Update& offered = **found;
  auto program = env.program();
  // A copy installed where the user may not write says so before anything is downloaded.
  if (program) {
    if (auto replaceable = check_replaceable(*program); !replaceable) return replaceable;
  }
  // The marker is a courtesy: without it the new version only skips "What's new".
  if (program) {
    if (auto marker = marker_path(*program)) (void)write_marker(*marker, offered.current_version);
  }
  auto bytes = update::download_package(offered, env.transport, env.settings.stall);
  if (!bytes) return bytes.take_error();
  // Held in memory until it is verified: nothing that could run is written before.
  if (auto verified = update::verify_signature(*bytes, offered.signature, env.settings.public_key);
      !verified)
    return verified;
  auto file = update::installable(std::move(*bytes), env.settings.target, update::kPackageMaxBytes);
  if (!file) return file.take_error();
  if (!program) return program.take_error();
  // The new program takes the profile while this copy still runs, and gives it back when it does
  // not come up.
  UpdateEnvironment handing = env;
  handing.restart = [&app, restart = env.restart](const std::filesystem::path& started) {
    app.release_instance();
    auto up = restart(started);
    if (!up) app.reclaim_instance();
    return up;
  };
  if (auto installed = install(handing, *program, file->bytes, offered.current_version); !installed)
    return installed;
  state->get().handed_over = true;
  app.exit(0);
  return {};
}

shell::Result<std::string> get_show_changelog_flag(const UpdateEnvironment& env) {
  auto program = env.program();
  if (!program) return program.take_error();
  auto marker = marker_path(*program);
  if (!marker) return marker.take_error();
  // The main page has come up: an update that put this program in place is good.
  drop_swap_marker(*program);
  return take_marker(*marker);
}

bool invoke_update_command(shell::App& app, std::string_view name,
                           const shell::Resolver& resolver) {
  if (name == "check_for_updates") {
    app.spawn([resolver] {
      auto found = check_for_updates(program_update_environment());
      found ? resolver.resolve(*found) : resolver.reject(found.error());
    });
  } else if (name == "perform_update") {
    // A download may take minutes: a thread of its own, not one of the pool's.
    app.spawn_blocking([&app, resolver] {
      auto done = perform_update(app, program_update_environment());
      done ? resolver.resolve(nullptr) : resolver.reject(done.error());
    });
  } else if (name == "get_show_changelog_flag") {
    app.spawn([resolver] {
      auto flag = get_show_changelog_flag(program_update_environment());
      flag ? resolver.resolve(*flag) : resolver.reject(flag.error());
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace tasklark::host
