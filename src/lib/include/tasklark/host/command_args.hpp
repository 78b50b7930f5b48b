#pragma once
// Taking a command's arguments from its JSON object, with the bridge's error texts.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tasklark/shell/result.hpp"

namespace tasklark::host {

// "command {name} missing required key {key}" when absent; "invalid args `{key}` for command
// `{name}`: {reason}" when of another JSON type.
shell::Result<bool> bool_arg(const nlohmann::json& args, std::string_view command,
                             std::string_view key);
shell::Result<std::string> string_arg(const nlohmann::json& args, std::string_view command,
                                      std::string_view key);

}  // namespace tasklark::host
