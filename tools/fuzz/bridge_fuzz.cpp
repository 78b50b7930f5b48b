// Fuzz target: a page's call over the bridge, {"op": ..., "args": {...}}, read as the shell reads
// it, with its arguments through the shell's readers (window options, menu items, save options,
// page addresses, labels, accelerators, file paths) and a command's arguments through the host's.
// The envelope's reading (with its depth limit) and the shell's own small text/number/flag readers
// live inside App, which page_call runs; here the envelope's three checks are repeated.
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
#include "tasklark/shell/accelerator.hpp"
#include "tasklark/shell/bridge.hpp"

namespace {

using namespace tasklark;
using nlohmann::json;
namespace fs = std::filesystem;

using tasklark::fuzz::require;

std::string text_or_empty(const json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A home folder with a link out of it, made once; paths judged inside must stay inside.
const std::string& home() {
  static const std::string path = [] {
    std::string pattern = (fs::temp_directory_path() / "tasklark-fuzz-home-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr);
    fs::create_directories(fs::path(pattern) / "docs");
    fs::create_symlink("/", fs::path(pattern) / "root");
    fs::create_symlink(fs::path(pattern) / "missing", fs::path(pattern) / "dangling");
    return fs::canonical(pattern).string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  json message = json::parse(request, nullptr, false);
  if (message.is_discarded() || !message.is_object() || !message.contains("op") ||
      !message["op"].is_string())
    return 0;
  const std::string op = message["op"].get<std::string>();
  const json args = message.value("args", json::object());
  if (!args.is_object()) return 0;

  // Answers are always JSON the page can read.
  require(!json::parse(shell::reply_ok(args), nullptr, false).is_discarded());
  require(!json::parse(shell::reply_err(op), nullptr, false).is_discarded());

  if (auto settings = shell::window_settings_from_json(args.value("options", json(nullptr)))) {
    require(settings->width > 0 && settings->height > 0);
    if (auto url = shell::page_url(settings->url)) require(shell::is_own_origin(*url));
  }
  (void)shell::popup_items_from_json(args.value("items", json(nullptr)));
  (void)shell::save_options_from_json(args);

  const std::string label = text_or_empty(args, "label");
  if (shell::valid_label(label)) {
    require(shell::label_matches("*", label) && shell::label_matches(label, label));
  }
  // A pattern without a star is the label itself.
  if (op.find('*') == std::string::npos) require(shell::label_matches(op, label) == (op == label));
  const std::string url = text_or_empty(args, "url");
  // Whatever address a page asks for, a window only ever opens the program's own content.
  if (auto page = shell::page_url(url)) require(shell::is_own_origin(*page));
  (void)shell::parse_accelerator(text_or_empty(args, "shortcut"));

  // The file facility with the program's scope: whatever it allows is the home folder or inside
  // it. "~/" stands for the home folder, whose name changes from run to run.
  std::string path = text_or_empty(args, "path");
  if (path.starts_with("~/")) path = home() + path.substr(1);
  if (const auto target = shell::resolve_write_path({"$HOME", "$HOME/**"}, home(), {}, path)) {
    require(*target == home() || target->starts_with(home() + "/"));
  }

  // A command's arguments, by the host's readers.
  const json command_args = args.value("args", json::object());
  for (const char* key : {"tenantId", "clientId", "scope"}) {
    const auto text = host::string_arg(command_args, "auth_sign_in", key);
    require(text.ok() || !text.error().empty());
  }
  for (const char* key : {"skip", "isPinned", "visible"}) {
    const auto flag = host::bool_arg(command_args, "set_tray_pin_state", key);
    require(flag.ok() || !flag.error().empty());
  }
  return 0;
}
