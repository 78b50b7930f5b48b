// A host on the real shell for the sign-in end-to-end test: the program's own setup and commands
// (the test build's settings), and a small page that calls the sign-in commands as the page does
// and reports each answer on standard output ("sign_in {...}", "account {...}", "tokens {...}",
// then "done").
// Usage: sign_in_host sign-in TENANT CLIENT SCOPE | sign_in_host restart

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <tasklark/host/commands.hpp>
#include <tasklark/host/setup.hpp>
#include <tasklark/manifest/context.hpp>
#include <tasklark/manifest/icon.hpp>
#include <tasklark/shell/shell.hpp>
#include <vector>

#include "host_support.hpp"
#include "page_host.hpp"

namespace ts = tasklark::shell;
namespace host = tasklark::host;

namespace {

// MODE is replaced by the sign-in arguments, or null after a restart.
const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>sign-in</title></head><body><script>
const handler = window.webkit.messageHandlers.tasklark;
const call = async (name, args = {}) =>
  JSON.parse(await handler.postMessage(JSON.stringify({op: "command", args: {name, args}})));
const report = (line) => call("report", {line});
const signIn = MODE;
(async () => {
  if (signIn) await report("sign_in " + JSON.stringify(await call("auth_sign_in", signIn)));
  await report("account " + JSON.stringify(await call("auth_account")));
  // Ten callers at once while no usable token is cached.
  const tokens = await Promise.all(Array.from({length: 10}, () => call("auth_token")));
  await report("tokens " + JSON.stringify(tokens));
  await report("done");
})();
</script></body></html>)html";

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  nlohmann::json sign_in = nullptr;
  if (mode == "sign-in" && argc == 5) {
    sign_in = {{"tenantId", argv[2]}, {"clientId", argv[3]}, {"scope", argv[4]}};
  } else if (mode != "restart") {
    std::fprintf(stderr, "usage: sign_in_host sign-in TENANT CLIENT SCOPE | restart\n");
    return 2;
  }
  std::string text = kPage;
  text.replace(text.find("MODE"), 4, sign_in.dump());
  static const std::vector<std::uint8_t> page = tasklark::e2e::pack(text);

  auto context = tasklark::e2e::page_host_context("tasklark-sign-in", page);

  ts::Builder builder;
  builder.invoke_handler(tasklark::e2e::report_or_app_command)
      .setup([](ts::App& app) -> ts::Result<void> {
        if (auto ok = host::setup_app(app); !ok) return ok;
        if (auto window = host::main_window(app)) (void)window->show();
        return {};
      });
  return tasklark::e2e::build_and_run(builder, std::move(context));
}
