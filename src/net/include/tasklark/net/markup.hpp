#pragma once
// Text put into HTML or XML, in element content or a quoted attribute.

#include <string>
#include <string_view>

namespace tasklark::net {

// "&", "<", ">", '"' and "'" as character references; every other byte as it is.
std::string escape_markup(std::string_view text);

}  // namespace tasklark::net
