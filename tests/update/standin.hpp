/*
 * UpdateStandin runs the TASKLARK_UPDATE_STANDIN script under TASKLARK_NODE as a child HTTPS
 * server for as long as the object lives, serving files from its own temporary folder. The
 * constructor makes a test certificate authority in tls/, creates files/, and forks the server
 * with its stdout piped back. It then reads the first line to learn the port, and ok() is false if
 * any step fails. The destructor stops and reaps the child. Tests write files with put and point
 * clients at base() and ca_file().
 */
#pragma once
// The update endpoint stand-in (tools/standins/update/server.mjs) as a child process over HTTPS,
// with a test authority made for it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support.hpp"

namespace tasklark::update::testing_support {

class UpdateStandin {
 public:
  UpdateStandin() {
    // The certificate script's output is discarded; only its exit status decides ok_.
    ok_ = run(std::string(TASKLARK_MAKE_TEST_CA) + " " + tls().string() + " >/dev/null 2>&1");
    fs::create_directories(files());
    if (!ok_) return;
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    // In the child, stdout goes to the pipe before exec. If exec fails, _exit(127) ends the child
    // without running the parent's exit handlers or destructors.
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execlp(TASKLARK_NODE, TASKLARK_NODE, TASKLARK_UPDATE_STANDIN, tls().c_str(),
               files().c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed the pipe's write end, so if the child exits without printing, fgets
    // returns null and ok_ stays false instead of blocking.
    log_ = ::fdopen(out[0], "r");
    // Its first line names the port it listens on.
    char line[256];
    // For a first line "listening 43123", port_ becomes 43123; any other first line leaves ok_
    // false.
    ok_ = log_ && std::fgets(line, sizeof line, log_) &&
          std::sscanf(line, "listening %d", &port_) == 1;
  }
  // SIGTERM, then waitpid, so the server is gone and reaped before its temporary folder is
  // removed.
  ~UpdateStandin() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (log_) std::fclose(log_);
  }
  // A copy would kill and reap the same child and close the same stream twice.
  UpdateStandin(const UpdateStandin&) = delete;
  UpdateStandin& operator=(const UpdateStandin&) = delete;

  bool ok() const { return ok_; }
  std::string base() const { return "https://localhost:" + std::to_string(port_); }
  std::string ca_file() const { return (tls() / "ca.crt").string(); }
  fs::path files() const { return dir_.path() / "files"; }
  void put(const std::string& name, const std::string& bytes) const {
    write_file(files() / name, bytes);
  }

 private:
  fs::path tls() const { return dir_.path() / "tls"; }
  TempDir dir_;
  bool ok_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
  FILE* log_ = nullptr;
};

}  // namespace tasklark::update::testing_support
