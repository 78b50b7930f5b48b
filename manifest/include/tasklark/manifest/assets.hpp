#pragma once

#include <span>
#include <string_view>

#include "tasklark/shell/context.hpp"

namespace tasklark::manifest {

// The stored web content, generated from the page build (tools/embed-assets.mjs): the stylesheet,
// the page and the entry script, in this order, then the chunks the scripts load, each
// Brotli-compressed.
extern const std::span<const shell::Asset> ASSET_TABLE;

// SHA-256 of the unpacked entry script as a CSP source: 'sha256-<base64>'.
extern const std::string_view SCRIPT_HASH;

}  // namespace tasklark::manifest
