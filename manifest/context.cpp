/*
 * Builds the shell's startup configuration from compile-time constants. main_window_settings
 * describes the window that exists at start, and generated_context combines it with the permission
 * list, updater settings, the embedded asset table, the script hash and the drawn icon. The
 * version string is parsed here, and an unparsable one throws instead of leaving package_version
 * unset.
 */
#include "tasklark/manifest/context.hpp"

#include "tasklark/manifest/assets.hpp"
#include "tasklark/manifest/icon.hpp"
#include "tasklark/manifest/permissions.hpp"
#include "tasklark/manifest/semver.hpp"
#include "tasklark/manifest/update_settings.hpp"

#include <stdexcept>

namespace tasklark::manifest {

shell::WindowSettings main_window_settings() {
  shell::WindowSettings main;
  main.label = "main";
  main.url = "index.html";
  main.title = PRODUCT_NAME;
  main.width = 400;
  main.height = 500;
  main.min_width = 80;
  main.min_height = 30;
  main.transparent = true;
  main.visible = false;
  main.decorations = false;
  main.always_on_top = true;
  main.shadow = false;
  return main;
}

shell::Context generated_context() {
  shell::Context context;
  context.product_name = PRODUCT_NAME;
  context.version = VERSION;
  // Both are constants; a failure here is a build mistake and stops the program at start.
  const auto version = parse_semantic_version(VERSION);
  if (!version) throw std::runtime_error("the built-in version is not a semantic version");
  context.package_version = *version;
  context.dev_url = "http://localhost:1420";
  context.frontend_dist = "../dist";
  context.identifier = IDENTIFIER;
  context.windows = {main_window_settings()};
  context.permissions = permission_list();
  // The home folder placeholder itself, plus every path below it through the ** pattern.
  context.fs_scope = {"$HOME", "$HOME/**"};
  context.updater = update_settings();
  context.assets.assign(ASSET_TABLE.begin(), ASSET_TABLE.end());
  context.script_hash = SCRIPT_HASH;
  context.default_icon = load_default_window_icon();
  return context;
}

}  // namespace tasklark::manifest
