#pragma once
// The stored web content: lookup by path, content types, Brotli unpacking.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tasklark/shell/context.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::shell {

// The table's path for a request address of the program's origin: "/" is "/index.html"; query and
// fragment are dropped. None for an address of another origin.
std::optional<std::string> asset_path(std::string_view uri);
const Asset* find_asset(const AssetTable& table, std::string_view path);
// By file extension; "application/octet-stream" when unknown.
std::string_view content_type(std::string_view path);
Result<std::string> unpack_brotli(std::span<const std::uint8_t> packed);

}  // namespace tasklark::shell
