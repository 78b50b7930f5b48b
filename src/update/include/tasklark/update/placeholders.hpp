#pragma once
// The placeholders an endpoint address may hold: {{current_version}}, {{target}}, {{arch}},
// {{bundle_type}}, percent-encoded ones first.

#include <string>
#include <string_view>

#include "tasklark/update/target.hpp"

namespace tasklark::update {

std::string replace_placeholders(std::string_view address, std::string_view current_version,
                                 const Target& target);

}  // namespace tasklark::update
