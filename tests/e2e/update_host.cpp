// The "older program" of the update end-to-end test: the real setup and command handler, built as
// version 0.80.0, with a small page that checks for an update, runs it and prints each answer
// ("check {...}", "update {...}") on standard output. Its window is titled "tasklark-update-host",
// so the program that replaces it ("tasklark") is told apart.

#include <cstdio>
#include <string>
#include <tasklark/host/commands.hpp>
#include <tasklark/host/setup.hpp>
#include <tasklark/manifest/context.hpp>
#include <tasklark/manifest/icon.hpp>
#include <tasklark/shell/shell.hpp>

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
  await report("update " + JSON.stringify(await call("perform_update")));
})();
</script></body></html>)html";

}  // namespace

int main() {
  static const std::vector<std::uint8_t> page = tasklark::e2e::pack(kPage);
  auto context = tasklark::e2e::page_host_context("tasklark-update-host", page);
  context.windows.front().visible = true;
  context.windows.front().transparent = false;

  ts::Builder builder;
  builder.invoke_handler(tasklark::e2e::report_or_app_command).setup(host::setup_app);
  return tasklark::e2e::build_and_run(builder, std::move(context));
}
