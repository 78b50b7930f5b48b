// The "older program" of the update end-to-end tests: the real setup and command handler, built as
// version 0.80.0, with a small page that checks for an update, runs it and prints each answer
// ("check {...}", "update {...}") on standard output. Its window is titled "tasklark-update-host",
// so the program that replaces it ("tasklark") is told apart.
// Two test settings of its install, from the environment: TASKLARK_TEST_UPDATE_KILL_AT names a
// point of the install ("writing", "renaming", "swapped") where the process kills itself (SIGKILL),
// and TASKLARK_TEST_UPDATE_GO a file that each update waits for and removes: the page then updates
// again and again, each time the file appears, and a second copy can update after the first.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tasklark/host/commands.hpp>
#include <tasklark/host/setup.hpp>
#include <tasklark/host/update_commands.hpp>
#include <tasklark/host/update_swap.hpp>
#include <tasklark/manifest/context.hpp>
#include <tasklark/manifest/icon.hpp>
#include <tasklark/shell/shell.hpp>
#include <thread>

#include "host_support.hpp"
#include "page_host.hpp"

namespace ts = tasklark::shell;
namespace host = tasklark::host;

namespace {

const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>update host</title>
<style>html,body{margin:0;height:100%;background:#7c3aed;color:#fff;font:24px sans-serif}</style>
</head><body><p>tasklark 0.80.0 (update host)</p><script>
const call = async (name, args = {}) => JSON.parse(await window.webkit.messageHandlers.tasklark
    .postMessage(JSON.stringify({op: "command", args: {name, args}})));
const report = (line) => call("report", {line});
(async () => {
  await report("check " + JSON.stringify(await call("check_for_updates")));
  do {
    await report("update " + JSON.stringify(await call("perform_update")));
  } while ((await call("another_update")).ok);
})();
</script></body></html>)html";

bool update_or_command(ts::App& app, const ts::Window& caller, std::string name,
                       nlohmann::json args, ts::Resolver resolver) {
  const char* go = std::getenv("TASKLARK_TEST_UPDATE_GO");
  if (name == "another_update") {
    go ? resolver.resolve(true) : resolver.reject("one update only");
    return true;
  }
  if (name != "perform_update")
    return tasklark::e2e::report_or_app_command(app, caller, std::move(name), std::move(args),
                                                std::move(resolver));
  app.spawn_blocking([&app, resolver, go] {
    if (go) {
      while (!std::filesystem::exists(go))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::filesystem::remove(go);
    }
    auto env = host::program_update_environment();
    if (const char* at = std::getenv("TASKLARK_TEST_UPDATE_KILL_AT")) {
      env.stage = [where = std::string(at)](std::string_view stage) {
        if (stage == where) ::kill(::getpid(), SIGKILL);
      };
    }
    auto done = host::perform_update(app, env);
    done ? resolver.resolve(nullptr) : resolver.reject(done.error());
  });
  return true;
}

}  // namespace

int main(int, char** argv) {
  // As the program's own start: an install of it that never finished is undone first.
  host::undo_unconfirmed_swap(argv);
  static const std::vector<std::uint8_t> page = tasklark::e2e::pack(kPage);
  auto context = tasklark::e2e::page_host_context("tasklark-update-host", page);
  context.windows.front().visible = true;
  context.windows.front().transparent = false;

  ts::Builder builder;
  builder.invoke_handler(update_or_command).setup(host::setup_app);
  return tasklark::e2e::build_and_run(builder, std::move(context));
}
