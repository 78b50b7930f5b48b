// Fuzz target: a page's call as the shell receives it, from the message text through the
// permission check and each operation's reading of its arguments, on the in-memory backend. The
// host's command bodies need the whole host, so commands here only read their arguments by the
// host's readers.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "require.hpp"
#include "tasklark/host/command_args.hpp"
#include "tasklark/shell/bridge.hpp"
#include "tasklark/shell/fake.hpp"
#include "tasklark/shell/shell.hpp"

namespace {

using namespace tasklark;
using nlohmann::json;
namespace fs = std::filesystem;

using tasklark::fuzz::require;

std::string home;

shell::Context context() {
  shell::Context c;
  c.product_name = "tasklark";
  shell::WindowSettings main;
  main.label = "main";
  main.width = 400;
  main.height = 500;
  c.windows.push_back(main);
  for (const char* op : {"autostart:disable",
                         "autostart:enable",
                         "autostart:is_enabled",
                         "clipboard:read_text",
                         "clipboard:write_text",
                         "dialog:save",
                         "event:emit",
                         "event:emit_to",
                         "fs:write_text_file",
                         "global_shortcut:register",
                         "global_shortcut:unregister",
                         "menu:popup",
                         "process:exit",
                         "window:available_monitors",
                         "window:center",
                         "window:create",
                         "window:current_monitor",
                         "window:get_all",
                         "window:hide",
                         "window:inner_position",
                         "window:inner_size",
                         "window:is_focused",
                         "window:is_visible",
                         "window:outer_position",
                         "window:outer_size",
                         "window:primary_monitor",
                         "window:scale_factor",
                         "window:set_always_on_top",
                         "window:set_focus",
                         "window:set_position",
                         "window:set_size",
                         "window:show",
                         "window:start_dragging"})
    c.permissions.push_back({"any", op, {"main", "quick-*"}});
  c.fs_scope = {"$HOME", "$HOME/**"};
  return c;
}

bool command(shell::App&, const shell::Window&, std::string name, json args,
             shell::Resolver resolver) {
  if (name == "auth_sign_in") {
    for (const char* key : {"tenantId", "clientId", "scope"}) {
      auto value = host::string_arg(args, name, key);
      if (!value) return resolver.reject(value.error()), true;
    }
    return resolver.resolve(nullptr), true;
  }
  if (name == "set_tray_pin_state") {
    auto flag = host::bool_arg(args, name, "isPinned");
    if (!flag) return resolver.reject(flag.error()), true;
    return resolver.resolve(*flag), true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A home folder with a link out of it: what the file facility writes must stay inside.
  std::string pattern = (fs::temp_directory_path() / "tasklark-fuzz-home-XXXXXX").string();
  require(::mkdtemp(pattern.data()) != nullptr);
  home = fs::canonical(pattern).string();
  fs::create_directories(fs::path(home) / "docs");
  fs::create_symlink("/", fs::path(home) / "root");
  ::setenv("HOME", home.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string request(reinterpret_cast<const char*>(data), size);
  // "~/" stands for the home folder, whose name changes from run to run.
  for (std::size_t at; (at = request.find("~/")) != std::string::npos;)
    request.replace(at, 1, home);

  // One application for the run (a fresh one per input spends its time starting threads), made
  // again after a call ended it; what a call created is closed after it.
  static std::unique_ptr<shell::App> app;
  if (!app || shell::fake::controller(*app).exit_status() || !app->get_window("main")) {
    app.reset();
    shell::Builder builder;
    builder.invoke_handler(command);
    auto built = builder.build(context());
    require(built.ok());
    app = std::move(*built);
    require(shell::fake::controller(*app).start().ok());
  }
  auto& fake = shell::fake::controller(*app);
  fake.clear_calls();
  fake.set_save_dialog_answer(home + "/docs/picked.json");
  fake.queue_popup_choice("open");

  // Every call is answered, once, with {"ok": value} or {"err": text}.
  const json reply = json::parse(fake.page_call("main", request), nullptr, false);
  require(reply.is_object() && reply.size() == 1 &&
          (reply.contains("ok") || (reply.contains("err") && reply["err"].is_string())));

  for (const auto& call : fake.calls("fs:write_text_file"))
    require(call.target == home || call.target.starts_with(home + "/"));
  // A new window only ever shows the program's own content.
  for (const auto& call : fake.calls("window:create"))
    require(shell::is_own_origin(call.args.at("url").get<std::string>()));

  for (const shell::Window& window : app->windows())
    if (window.label() != "main") (void)window.close();
  fake.pump();
  return 0;
}
