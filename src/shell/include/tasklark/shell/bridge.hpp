#pragma once
// The page bridge's common logic: the permission check, the wire texts and the scripts put into
// pages.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tasklark/shell/context.hpp"
#include "tasklark/shell/detail/backend.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::shell {

// A label pattern: `*` matches any run of characters, everything else itself.
bool label_matches(std::string_view pattern, std::string_view label);

// Whether the page of window `label`, loaded from `origin`, may call `op`. Only the program's own
// origin may call anything; then the op must be listed for a pattern matching the label.
bool permitted(const PermissionList& list, std::string_view label, std::string_view origin,
               std::string_view op);
std::string refusal_text(std::string_view op, std::string_view label);

// "scheme://host[:port]" of an address, or none when it has no host part.
std::optional<std::string> origin_of(std::string_view uri);
bool is_own_origin(std::string_view uri);

// Reply texts of the wire: {"ok": value} and {"err": "text"}.
std::string reply_ok(const nlohmann::json& value);
std::string reply_err(std::string_view error);
std::string reply_text(const Result<nlohmann::json>& result);

// The user script run at document start: the window's label, a queue for early events and, when
// there are any, the context's boot values.
std::string boot_script(std::string_view label, const nlohmann::json& values = nullptr);
// Hands one event to the page.
std::string dispatch_script(std::string_view name, const nlohmann::json& payload,
                            std::string_view source);

// A page's address for a window: a path of the program's own content, or an own-origin address.
Result<std::string> page_url(std::string_view url);
// A window label: letters, digits, '-', '/', ':' and '_'.
bool valid_label(std::string_view label);
// The page's window options (camelCase keys) as settings.
Result<WindowSettings> window_settings_from_json(const nlohmann::json& options);
// The page's popup-menu entries.
Result<std::vector<detail::PopupItem>> popup_items_from_json(const nlohmann::json& items);
// Where the page's popup menu opens: null for the pointer, else {x, y, width, height}.
Result<std::optional<detail::PopupAnchor>> popup_anchor_from_json(const nlohmann::json& at);
Result<detail::SaveDialogOptions> save_options_from_json(const nlohmann::json& args);

// The path the file facility writes for `path`, or none when it may not: one of the paths picked in
// the save dialog, or inside the scope ("$HOME", "$HOME/**" and the like, with `home` for $HOME).
// `path` must be absolute; it is normalised lexically and its links are followed before it is
// judged, so neither ".." nor a link can lead out of the scope. The answer is the followed path
// (for a picked path, its folder's), free of links when it was judged: write it with
// `write_judged_file`.
std::optional<std::string> resolve_write_path(const std::vector<std::string>& scope,
                                              std::string_view home,
                                              const std::vector<std::string>& picked,
                                              std::string_view path);
bool path_allowed(const std::vector<std::string>& scope, std::string_view home,
                  const std::vector<std::string>& picked, std::string_view path);

}  // namespace tasklark::shell
