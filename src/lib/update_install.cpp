#include "tasklark/host/update_install.hpp"

#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "tasklark/shell/files.hpp"

extern char** environ;

namespace tasklark::host {

shell::Result<void> replace_program(const std::filesystem::path& program, std::string_view bytes) {
  // The file written beside it starts owner-only and not executable; it takes the program's mode
  // just before the rename, so no half-written file can be started.
  auto written = shell::write_file_atomically(program.string(), std::string(bytes));
  if (!written) return shell::fail("cannot install the update: " + written.error());
  return {};
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < all.size();) {
    const auto end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

shell::Result<void> start_program(const std::filesystem::path& program,
                                  const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string name = args.empty() ? program.string() : args.front();
  argv.push_back(name.data());
  std::vector<std::string> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
  for (std::string& arg : rest) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The new program gets none of our descriptors, and the signal mask and handlers a fresh
  // process has: a worker thread's mask must not make it deaf to a kill.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigfillset(&defaults);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0)
    return shell::fail("cannot start the updated program: " + std::string(std::strerror(failed)));
  return {};
}

}  // namespace tasklark::host
