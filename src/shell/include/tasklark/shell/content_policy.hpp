#pragma once

// The content security policy the program's scheme answers its page with.

#include <nlohmann/json.hpp>
#include <string>

namespace tasklark::shell {

// Scripts and styles only from the program's own content (the page's own <meta> allows its one
// inline style by hash), connections only to the program itself and to the sync server: the page's
// boot value `syncServerBase` when a test program hands one, else the address the page was built
// with.
std::string content_policy(const nlohmann::json& boot_values);

}  // namespace tasklark::shell
