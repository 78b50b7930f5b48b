// A host on the real shell for the sharing end-to-end test, started by the local sharing setup as
// one of its two copies: the program's own setup, commands and web-view trust (the test build's
// settings), and a small page at the program's origin that does what the page's sync client and hub
// client do: read the sign-in settings from the server, sign in through the browser stand-in, then
// call the REST API with the bearer token (a CORS preflight) and open the hub's WebSocket. It
// reports each answer on standard output ("config {...}", "account {...}", "state {...}",
// "hub {...}", then "done").
// Environment: TASKLARK_SHARING_SERVER, the server's address; TASKLARK_SHARING_PEOPLE=n, read the
// state until n people are in the directory (default 1).

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <tasklark/host/run.hpp>
#include <tasklark/host/setup.hpp>
#include <tasklark/shell/shell.hpp>
#include <vector>

#include "host_support.hpp"
#include "page_host.hpp"

namespace ts = tasklark::shell;
namespace host = tasklark::host;

namespace {

// SETTINGS is replaced by {server, people}.
const char* kPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>sync-reach</title></head><body><script>
const settings = SETTINGS;
const handler = window.webkit.messageHandlers.tasklark;
const call = async (name, args = {}) =>
  JSON.parse(await handler.postMessage(JSON.stringify({op: "command", args: {name, args}})));
const report = (line) => call("report", {line});
const attempt = async (work) => {
  try { return await work(); } catch (e) { return {failed: String(e)}; }
};
const answer = async (response) => ({status: response.status, body: await response.json()});
const hub = (token) => attempt(async () => {
  const negotiated = await (await fetch(settings.server + "/api/changes/negotiate?negotiateVersion=1",
    {method: "POST", headers: {Authorization: "Bearer " + token}})).json();
  const address = settings.server.replace(/^https/, "wss") + "/api/changes?id=" +
    encodeURIComponent(negotiated.connectionToken) + "&access_token=" + encodeURIComponent(token);
  return await new Promise((done) => {
    const socket = new WebSocket(address);
    socket.onopen = () => socket.send(JSON.stringify({protocol: "json", version: 1}) + "\x1e");
    socket.onmessage = (event) => { done({handshake: String(event.data)}); socket.close(); };
    socket.onclose = (event) => done({closed: event.code});
  });
});
(async () => {
  const config = await attempt(async () => answer(await fetch(settings.server + "/api/config")));
  await report("config " + JSON.stringify(config));
  if (config.status === 200) {
    const signIn = await call("auth_sign_in", config.body);
    await report("account " + JSON.stringify(signIn));
    const token = (await call("auth_token")).ok;
    let state;
    for (;;) {
      state = await attempt(async () => answer(await fetch(settings.server + "/api/state",
        {headers: {Authorization: "Bearer " + token}})));
      if (state.status !== 200 || state.body.people.length >= settings.people) break;
      await new Promise((again) => setTimeout(again, 100));
    }
    await report("state " + JSON.stringify(state));
    await report("hub " + JSON.stringify(await hub(token)));
  }
  await report("done");
})();
</script></body></html>)html";

}  // namespace

int main() {
  const char* server = std::getenv("TASKLARK_SHARING_SERVER");
  const char* people = std::getenv("TASKLARK_SHARING_PEOPLE");
  if (!server) {
    std::fprintf(stderr, "sync_reach_host: TASKLARK_SHARING_SERVER is not set\n");
    return 2;
  }
  const nlohmann::json settings = {{"server", server}, {"people", people ? std::atoi(people) : 1}};
  std::string text = kPage;
  text.replace(text.find("SETTINGS"), 8, settings.dump());
  static const std::vector<std::uint8_t> page = tasklark::e2e::pack(text);

  auto context = tasklark::e2e::page_host_context("tasklark-sync-reach", page);
  host::add_build_trust(context);

  ts::Builder builder;
  builder.invoke_handler(tasklark::e2e::report_or_app_command)
      .setup([](ts::App& app) -> ts::Result<void> {
        if (auto ok = host::setup_app(app); !ok) return ok;
        if (auto window = host::main_window(app)) (void)window->show();
        return {};
      });
  return tasklark::e2e::build_and_run(builder, std::move(context));
}
