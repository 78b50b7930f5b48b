#pragma once
// The redirect's and the token requests' name and value pairs (form encoding is net's).

#include <string>
#include <string_view>

#include "tasklark/net/form.hpp"

namespace tasklark::auth {

using Pairs = net::FormPairs;

// The value of the first pair named exactly `name`, or nullptr.
const std::string* query_param(const Pairs& pairs, std::string_view name);

}  // namespace tasklark::auth
