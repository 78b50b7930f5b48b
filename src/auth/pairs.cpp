/*
 * Finds the first pair whose key equals `name` exactly and points at its value, or answers null.
 */
#include "tasklark/auth/pairs.hpp"

namespace tasklark::auth {

const std::string* query_param(const Pairs& pairs, std::string_view name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return &value;
  }
  return nullptr;
}

}  // namespace tasklark::auth
