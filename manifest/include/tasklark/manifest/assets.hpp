#pragma once

#include <array>
#include <string_view>

#include "tasklark/shell/context.hpp"

namespace tasklark::manifest {

// The stored web content, generated from the page build (tools/embed-assets.mjs): the stylesheet,
// the page and the script, in this order, each Brotli-compressed.
extern const std::array<shell::Asset, 3> ASSET_TABLE;

// SHA-256 of the unpacked script as a CSP source: 'sha256-<base64>'.
extern const std::string_view SCRIPT_HASH;

}  // namespace tasklark::manifest
