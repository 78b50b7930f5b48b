/*
 * Serves page script evaluations through a folder's FIFO. Each line "<label> <script>" read from
 * folder/in is run in the window with that label on the main thread. Its reply is appended to
 * folder/out as one line. The serving loop runs as a blocking task and reopens the FIFO after each
 * writer closes it.
 */
#include "tasklark/host/page_probe.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include "tasklark/shell/bridge.hpp"

namespace tasklark::host {
namespace {

// The probe thread blocks until the main thread has set the promise. It is set with the lookup
// error, the start error, or the script's own result.
shell::Result<nlohmann::json> evaluate(shell::App& app, const std::string& line) {
  const auto space = line.find(' ');
  if (space == std::string::npos) return shell::Error{"a probe line is \"<label> <script>\""};
  std::promise<shell::Result<nlohmann::json>> answer;
  app.run_on_main([&] {
    auto window = app.get_window(line.substr(0, space));
    if (!window) {
      answer.set_value(shell::Error{"window not found"});
      return;
    }
    auto started = window->evaluate(line.substr(space + 1), [&](shell::Result<nlohmann::json> r) {
      answer.set_value(std::move(r));
    });
    if (!started) answer.set_value(started.take_error());
  });
  // One line at a time: the answers keep the order of the lines.
  return answer.get_future().get();
}

void serve(shell::App& app, const std::string& folder) {
  const std::string in = folder + "/in";
  struct stat seen {};
  std::ofstream out(folder + "/out", std::ios::app);
  // Gives up without looping when in is missing or is not a FIFO, or when out cannot be opened for
  // appending.
  if (::stat(in.c_str(), &seen) != 0 || !S_ISFIFO(seen.st_mode) || !out) {
    std::fprintf(stderr, "page probe: %s is not a FIFO, or %s/out cannot be written\n", in.c_str(),
                 folder.c_str());
    return;
  }
  for (;;) {
    // Opening a FIFO waits for a writer; it ends at the writer's close, and the next one opens it.
    std::ifstream lines(in);
    if (!lines) {
      std::fprintf(stderr, "page probe: cannot open %s\n", in.c_str());
      return;
    }
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      const auto answer = evaluate(app, line);
      out << shell::reply_text(answer) << '\n' << std::flush;
    }
  }
}

}  // namespace

void start_page_probe(shell::App& app, const std::string& folder) {
  app.spawn_blocking([&app, folder] { serve(app, folder); });
}

}  // namespace tasklark::host
