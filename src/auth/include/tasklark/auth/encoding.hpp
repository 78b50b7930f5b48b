#pragma once
// The text encodings that sign-in speaks: base64url, form encoding and lenient UTF-8.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tasklark/shell/result.hpp"

namespace tasklark::auth {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Without padding.
std::string base64url_encode(std::string_view bytes);
// Without padding; bits left over in the last character must be zero.
shell::Result<std::string> base64url_decode(std::string_view text);

// application/x-www-form-urlencoded as the WHATWG URL standard serializes it (a blank becomes "+").
std::string form_encode(const Pairs& pairs);
// The reverse: "+" is a blank, percent escapes decoded, invalid UTF-8 replaced; every pair kept in
// order, names repeated as often as they occur.
Pairs form_decode(std::string_view query);

// Invalid sequences become U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The value of the first pair named `name`.
const std::string* query_param(const Pairs& pairs, std::string_view name);

}  // namespace tasklark::auth
