#pragma once
// base64url (RFC 4648 section 5) without padding: PKCE values, random tokens, JWT parts.

#include <string>
#include <string_view>

#include "tasklark/shell/result.hpp"

namespace tasklark::net {

std::string base64url_encode(std::string_view bytes);

// Strict: only the base64url alphabet, no padding, no white space, and the bits left over in the
// last character must be zero, so every text has at most one decoding.
shell::Result<std::string> base64url_decode(std::string_view text);

}  // namespace tasklark::net
