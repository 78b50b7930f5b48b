// A small host on the real shell for end-to-end tests: one window with a test page that checks the
// bridge and reports through the host command "report", which prints each line on standard output.
// Arguments: "once" (the page exits at once), or "hold" and a file name: the page stays until that
// file exists, so a script can look at several copies at once before they go.

#include <cstdio>
#include <filesystem>
#include <string>
#include <tasklark/shell/shell.hpp>
#include <vector>

#include "host_support.hpp"

namespace ts = tasklark::shell;

namespace {

// Exercises the bridge in a fixed order and reports one line per step: label, ping, a refused
// set_title, an unknown command, three concurrent pings whose "order" line shows their answers in
// request order, a localStorage count that goes up on each run, visibility, the monitor, an
// emitted event, a favicon fetch, then "ready"; in hold mode it polls "released" every 100 ms
// before exiting with code 0.
const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>e2e</title>
<style>html,body{margin:0;height:100%;background:#2d6cdf;color:#fff;font:24px sans-serif}</style>
</head><body><p id="out">e2e page</p><script>
const native = window.__TASKLARK_NATIVE__;
async function call(op, args = {}) {
  const reply = JSON.parse(await window.webkit.messageHandlers.tasklark.postMessage(
      JSON.stringify({op, args})));
  if (typeof reply.err === "string") throw reply.err;
  return reply.ok ?? null;
}
const report = (line) => call("command", {name: "report", args: {line}});
(async () => {
  await report("label " + native.label);
  await report("ping " + JSON.stringify(await call("command", {name: "ping", args: {n: 2}})));
  try { await call("window:set_title", {label: "main", title: "x"}); await report("refused no"); }
  catch (e) { await report("refused " + e); }
  try { await call("command", {name: "nothing"}); } catch (e) { await report("unknown " + e); }
  const answers = await Promise.all([1, 2, 3].map((n) => call("command", {name: "ping", args: {n}})));
  await report("order " + answers.map((a) => a.pong).join(","));
  const count = Number(localStorage.getItem("e2e-count") ?? "0") + 1;
  localStorage.setItem("e2e-count", String(count));
  await report("count " + count);
  await call("window:show", {label: "main"});
  await report("visible " + await call("window:is_visible", {label: "main"}));
  await report("monitor " + JSON.stringify(await call("window:primary_monitor")));
  native.queue.length = 0;
  native.dispatch = (e) => { if (e.name === "hello") report("event " + JSON.stringify(e)); };
  await call("event:emit", {event: "hello", payload: {a: 1}});
  await new Promise((r) => setTimeout(r, 300));
  const fetched = await fetch("/favicon.ico").then((r) => "status " + r.status, () => "failed");
  await report("favicon " + fetched);
  await report("ready");
  if (await call("command", {name: "mode"}) === "hold") {
    while (!(await call("command", {name: "released"}))) await new Promise((r) => setTimeout(r, 100));
  }
  await call("process:exit", {code: 0});
})().catch((e) => report("error " + e));
</script></body></html>)html";

using tasklark::e2e::pack;

}  // namespace

int main(int argc, char** argv) {
  // Only "hold" changes behaviour, since the page compares the answer of "mode" to that word.
  const std::string mode = argc > 1 ? argv[1] : "once";
  const std::string release = argc > 2 ? argv[2] : "";
  // Static, so the packed page stays alive for the whole run.
  static const std::vector<std::uint8_t> page = pack(kPage);

  ts::Context context;
  context.product_name = "tasklark-e2e";
  context.identifier = "com.velmora.tasklark";
  ts::WindowSettings main;
  main.label = "main";
  main.title = "tasklark-e2e";
  main.width = 400;
  main.height = 300;
  // The window starts hidden, so the page's "visible" line shows the effect of its own window:show
  // call.
  main.visible = false;
  context.windows.push_back(main);
  // Grants the listed operations to the window "main"; window:set_title is not among them, and the
  // page's "refused" line expects that call to fail.
  for (const char* op :
       {"window:show", "window:is_visible", "window:primary_monitor", "event:emit", "process:exit"})
    context.permissions.push_back({"test", op, {"main"}});
  context.assets.push_back({"/index.html", page});

  ts::Builder builder;
  // Each name is answered through the resolver and true is returned; any other name returns false,
  // which the page's call to "nothing" expects to receive as an error.
  builder.invoke_handler([mode, release](ts::App&, const ts::Window& caller, std::string name,
                                         nlohmann::json args, ts::Resolver resolver) {
    if (name == "report") {
      std::printf("%s\n", args.value("line", "").c_str());
      std::fflush(stdout);
      resolver.resolve(nullptr);
    } else if (name == "ping") {
      // Echoes n, or 0 when it is missing, together with the caller's label, e.g. {n: 2} from main
      // gives {"pong": 2, "from": "main"}.
      resolver.resolve({{"pong", args.value("n", 0)}, {"from", caller.label()}});
    } else if (name == "mode") {
      resolver.resolve(mode);
    } else if (name == "released") {
      // True only when a file name was given and that file now exists; in "once" mode release is
      // empty, so this is always false.
      resolver.resolve(!release.empty() && std::filesystem::exists(release));
    } else {
      return false;
    }
    return true;
  });
  // Exits with 101 when build or run fails, otherwise with the run's result, which is 0 after the
  // page's process:exit.
  return tasklark::e2e::build_and_run(builder, std::move(context));
}
