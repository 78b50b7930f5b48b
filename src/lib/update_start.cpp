/*
 * Starts child processes for the updater. check_program_starts runs a new program file with the
 * version argument. It accepts the file only when the child exits zero within the limit and its
 * first output line starts with the product name and a space. start_until_ready launches the
 * installed program and waits until the ready file is gone, the child ends or the deadline passes.
 * Both spawn with SpawnSetup, and children that outlast a deadline are killed and reaped by
 * end_process.
 */
#include "tasklark/host/update_start.hpp"

#include "tasklark/manifest/context.hpp"
#include "tasklark/net/https.hpp"
#include "tasklark/update/package.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

// Handed to each child so it inherits this process's environment.
extern char** environ;

namespace tasklark::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kProgramName = manifest::PRODUCT_NAME;
// At most this many bytes of the check's output are kept.
constexpr std::size_t kAnswerMax = 4096;
// Both waits wake at least this often to check the child and the deadline.
constexpr std::chrono::milliseconds kPoll{50};

// A fresh process's signal mask and handlers: a worker thread's mask must not make it deaf to a
// kill. None of our descriptors but the ones given.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    // sigfillset marks every signal to start with its default handler in the child.
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Keeps the strings alive beside the null-terminated pointer array posix_spawn reads; the pointers
// point into args.
struct Argv {
  std::vector<std::string> args;
  std::vector<char*> pointers;
  explicit Argv(std::vector<std::string> list) : args(std::move(list)) {
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
  }
};

// E.g. a child that returns 3 reads "exit status 3".
std::string how_it_ended(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  return "status " + std::to_string(status);
}

// Ends `pid` for good and collects it.
void end_process(pid_t pid) {
  ::kill(pid, SIGKILL);
  // Retried on EINTR so the killed child is always reaped.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Its ending status once it has ended; none while it runs.
std::optional<int> ended(pid_t pid) {
  int status = 0;
  pid_t got = 0;
  // WNOHANG gives 0 while the child runs, so only a return equal to pid carries a status.
  while ((got = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got == pid) return status;
  return std::nullopt;
}

std::string first_line(std::string_view text) {
  const auto start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return "";
  text.remove_prefix(start);
  return std::string(text.substr(0, text.find_first_of("\r\n")));
}

std::string seconds(std::chrono::milliseconds limit) {
  const auto whole = limit.count() / 1000, rest = limit.count() % 1000;
  // Whole seconds read as e.g. "5 s"; anything else as the full count, e.g. 1500 gives "1500 ms".
  return rest == 0 ? std::to_string(whole) + " s" : std::to_string(limit.count()) + " ms";
}

}  // namespace

// Stops at the first library that fails to load.
shell::Result<void> load_libraries_opened_later() {
  if (auto https = net::load_https_library(); !https) return https;
  return update::load_archive_library();
}

shell::Result<void> check_program_starts(const fs::path& file, std::chrono::milliseconds limit) {
  const std::string refused = "the new version cannot start here: ";
  int out[2];
  // Both ends are close-on-exec, so only the dup2 copies reach the child.
  if (::pipe2(out, O_CLOEXEC) != 0) return shell::fail(refused + std::strerror(errno));
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&setup.actions, out[1], 2);
  // Stdout and stderr both go to the pipe, so a loader's error message is captured as well as the
  // program's answer.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // Under the program's own name, so the loader's complaint names it and not our temporary file.
  Argv argv({std::string(kProgramName), std::string(kVersionArgument)});
  pid_t pid = 0;
  const int failed =
      posix_spawn(&pid, file.c_str(), &setup.actions, &setup.attr, argv.pointers.data(), environ);
  ::close(out[1]);
  if (failed != 0) {
    ::close(out[0]);
    return shell::fail(refused + std::strerror(failed));
  }

  const auto deadline = Clock::now() + limit;
  std::string answer;
  bool open = true;
  std::optional<int> status;
  while (!status) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // When time is up the child is killed and reaped before the failure returns.
    if (left.count() <= 0) {
      ::close(out[0]);
      end_process(pid);
      return shell::fail(refused + "it did not answer its start-up check within " + seconds(limit));
    }
    if (open) {
      pollfd ready{out[0], POLLIN, 0};
      // Waits for the smaller of 50 ms and the time left.
      const int n = ::poll(&ready, 1, static_cast<int>(std::min(left, kPoll).count()));
      if (n > 0) {
        char buffer[1024];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        // Output past the 4096-byte cap is still read and dropped, so the child does not block on
        // a full pipe.
        if (got > 0 && answer.size() < kAnswerMax)
          answer.append(
              buffer, static_cast<std::size_t>(std::min<ssize_t>(got, kAnswerMax - answer.size())));
        // End of file or a hard read error stops polling; after that the loop only sleeps and
        // checks the status.
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) open = false;
      }
    } else {
      std::this_thread::sleep_for(std::min(left, kPoll));
    }
    status = ended(pid);
  }
  ::close(out[0]);
  const std::string line = first_line(answer);
  const std::string expected = std::string(kProgramName) + " ";
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
    // A zero exit with the wrong first line is refused too.
    if (line.starts_with(expected)) return {};
    return shell::fail(refused + "it did not answer its start-up check");
  }
  // The loader's or the program's own words, when it said anything.
  if (!line.empty()) return shell::fail(refused + line);
  return shell::fail(refused + "its start-up check ended with " + how_it_ended(*status));
}

// Splits the NUL-separated command line into arguments; a trailing NUL adds no empty argument, and
// an unreadable file gives an empty list.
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

shell::Result<pid_t> start_program(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> list = args;
  // An empty list falls back to the program path as the only argument.
  if (list.empty()) list.push_back(program.string());
  Argv argv(std::move(list));
  SpawnSetup setup;
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr,
                                 argv.pointers.data(), environ);
  if (failed != 0)
    return shell::fail("cannot start the updated program: " + std::string(std::strerror(failed)));
  return pid;
}

shell::Result<void> start_until_ready(const fs::path& program, const std::vector<std::string>& args,
                                      const fs::path& ready, std::chrono::milliseconds limit) {
  auto pid = start_program(program, args);
  if (!pid) return pid.take_error();
  const auto deadline = Clock::now() + limit;
  for (;;) {
    struct stat info {};
    // The ready file's disappearance is the sign of life, checked before the child's status so a
    // child that removed it and then exited still counts. Any lstat error other than ENOENT keeps
    // waiting.
    if (::lstat(ready.c_str(), &info) != 0 && errno == ENOENT) return {};
    if (const auto status = ended(*pid))
      return shell::fail("the new version stopped while starting: " + how_it_ended(*status));
    if (Clock::now() >= deadline) {
      end_process(*pid);
      return shell::fail("the new version did not come up within " + seconds(limit));
    }
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace tasklark::host
