#pragma once
// What the host hands the shell when the application is built: identity, windows, permission list,
// stored web content, update settings and the default icon. Nothing in it changes while running.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tasklark/shell/types.hpp"

namespace tasklark::shell {

// The origin of the program's own content. Nothing else may call the shell or the host's commands.
inline constexpr std::string_view kAppScheme = "tasklark";
inline constexpr std::string_view kAppOrigin = "tasklark://localhost";

// One allowed operation: `operation` is the page's op name ("window:show") or, for operations the
// page does not send, a name in the same "facility:operation" form. `windows` are label patterns;
// `*` matches any run of characters.
struct PermissionEntry {
  std::string facility;
  std::string operation;
  std::vector<std::string> windows;
};
using PermissionList = std::vector<PermissionEntry>;

// One file of the stored web content: its path ("/index.html") and its Brotli-compressed bytes.
struct Asset {
  std::string_view path;
  std::span<const std::uint8_t> brotli;
};
using AssetTable = std::vector<Asset>;

// MAJOR.MINOR.PATCH with an optional pre-release ("1.2.0-rc.1"); build metadata is dropped.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string public_key;
};

struct Context {
  std::string product_name;
  std::string version;
  SemanticVersion package_version;      // `version`, parsed
  std::string identifier;               // names the data folder: $XDG_DATA_HOME/<identifier>
  std::vector<WindowSettings> windows;  // created when the event loop is ready, in this order
  PermissionList permissions;
  std::vector<std::string> fs_scope;  // path patterns "$HOME", "$HOME/**"
  UpdaterConfig updater;
  AssetTable assets;
  std::string script_hash;
  std::optional<Icon> default_icon;
  // PEM files of server certificates the web views accept beyond the system's trust, each for the
  // host names and addresses it names. Only test programs set any.
  std::vector<std::string> web_trusted_certificates;
  // Values every page finds in `window.__TASKLARK_NATIVE__.values` before its script runs (an
  // object; empty: none). Only test programs set any.
  nlohmann::json page_boot_values = nlohmann::json::object();
  // The content security policy sent with every file of the stored web content (empty: none): the
  // program sets its page's; the test hosts' pages of inline scripts go without.
  std::string content_policy;
  // Development settings; they have no effect on the built program.
  std::string dev_url;        // the development server that serves the page while it is developed
  std::string frontend_dist;  // where the built web content is taken from
};

// The facilities the host registers, in its order. Each is a record of its settings.
namespace facility {
struct Autostart {
  std::vector<std::string> args;  // launch arguments of the entry
};
struct Dialogs {};
struct FileAccess {};
struct Clipboard {};
struct Process {};
struct Updates {};
struct GlobalShortcuts {};
}  // namespace facility

}  // namespace tasklark::shell
