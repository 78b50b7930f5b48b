// A host on the real shell for the end-to-end test of the tray, icon and main-window handlers: the
// real setup and handlers with the window "main" as the manifest has it, shown at start, and a
// small page that reports the host events it receives. Standard output gets "ready", each move
// the main window reports ("moved x y"), each page line ("event tray-..."), and every change of the
// window's visibility or of the "open" and "collapse" texts ("state visible=0|1 open=...
// collapse=...").

#include <chrono>
#include <cstdio>
#include <string>
#include <tasklark/host/commands.hpp>
#include <tasklark/host/handlers.hpp>
#include <tasklark/host/setup.hpp>
#include <tasklark/host/states.hpp>
#include <tasklark/manifest/context.hpp>
#include <tasklark/manifest/icon.hpp>
#include <tasklark/shell/shell.hpp>
#include <thread>
#include <variant>
#include <vector>

#include "host_support.hpp"
#include "page_host.hpp"

namespace ts = tasklark::shell;
namespace host = tasklark::host;

namespace {

const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>handlers</title>
<style>html,body{margin:0;height:100%;background:#2d6cdf;color:#fff;font:24px sans-serif}</style>
</head><body><p>handlers e2e</p><script>
const native = window.__TASKLARK_NATIVE__;
const report = (line) => window.webkit.messageHandlers.tasklark.postMessage(
    JSON.stringify({op: "command", args: {name: "report", args: {line}}}));
const seen = (e) => { if (e.name.startsWith("tray-")) report("event " + e.name); };
native.queue.splice(0).forEach(seen);
native.dispatch = seen;
report("page");
</script></body></html>)html";

using tasklark::e2e::pack;

using tasklark::e2e::say;

// On the main thread: the window's visibility and the two texts the handlers change.
std::string state_line(ts::App& app) {
  auto window = host::main_window(app);
  const auto visible = window ? window->is_visible() : ts::Result<bool>(false);
  std::string line = std::string("state visible=") + (visible && *visible ? "1" : "0");
  if (auto* menu = app.try_state<host::TrayMenuState>()) {
    if (auto lock = menu->lock()) {
      line += " open=" + (*lock)->open.text() + " collapse=" + (*lock)->collapse.text();
    }
  }
  return line;
}

}  // namespace

int main() {
  static const std::vector<std::uint8_t> page = pack(kPage);

  auto context = tasklark::e2e::page_host_context("tasklark-handlers", page);

  ts::Builder builder;
  builder.invoke_handler(tasklark::e2e::report_or_app_command)
      .setup([](ts::App& app) -> ts::Result<void> {
        if (auto ok = host::setup_app(app); !ok) return ok;
        // The page shows the real main window; here the host does.
        if (auto window = host::main_window(app)) {
          (void)window->show();
          (void)window->set_focus();
        }
        // Reports state changes from the main thread, whatever caused them.
        app.spawn_blocking([&app] {
          auto last = std::make_shared<std::string>();
          for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            app.run_on_main([&app, last] {
              const std::string line = state_line(app);
              if (line != *last) say(*last = line);
            });
          }
        });
        say("ready");
        return {};
      })
      .on_window_event([](ts::App& app, const ts::Window& window, const ts::WindowEvent& event) {
        if (const auto* moved = std::get_if<ts::Moved>(&event); moved && window.label() == "main")
          say("moved " + std::to_string(moved->position.x) + " " +
              std::to_string(moved->position.y));
        host::handle_window_event(app, window, event);
      });
  return tasklark::e2e::build_and_run(builder, std::move(context));
}
