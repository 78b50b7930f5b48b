#pragma once
// What the end-to-end hosts with a page of their own share: the program's main window showing that
// page, and a command handler that prints the page's "report" lines on standard output and hands
// every other command to the program's own bridge.

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <tasklark/host/commands.hpp>
#include <tasklark/manifest/context.hpp>
#include <tasklark/manifest/icon.hpp>
#include <tasklark/shell/shell.hpp>
#include <utility>
#include <vector>

namespace tasklark::e2e {

inline void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// `page` is stored web content (see `pack`) and must outlive the application.
inline shell::Context page_host_context(const std::string& title,
                                        const std::vector<std::uint8_t>& page) {
  shell::Context context;
  context.product_name = title;
  context.identifier = "com.velmora.tasklark";
  shell::WindowSettings main = manifest::main_window_settings();
  main.title = title;
  context.windows.push_back(main);
  context.assets.push_back({"/index.html", page});
  context.default_icon = manifest::load_default_window_icon();
  return context;
}

inline bool report_or_app_command(shell::App& app, const shell::Window& caller, std::string name,
                                  nlohmann::json args, shell::Resolver resolver) {
  if (name != "report") {
    return host::invoke_app_command(app, caller, std::move(name), std::move(args),
                                    std::move(resolver));
  }
  say(args.value("line", ""));
  resolver.resolve(nullptr);
  return true;
}

}  // namespace tasklark::e2e
