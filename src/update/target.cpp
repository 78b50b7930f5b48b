/*
 * Names the build's platform for the update endpoint from the compiler's architecture macros and
 * the bundle type the build defines, and refuses to compile without either.
 */
#include "tasklark/update/target.hpp"

#ifndef TASKLARK_BUNDLE_TYPE
#error "TASKLARK_BUNDLE_TYPE must be set by the build"
#endif

namespace tasklark::update {
namespace {

constexpr const char* build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__arm__)
  return "armv7";
#elif defined(__i386__)
  return "i686";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
#error "unknown architecture: name it for the update endpoint"
#endif
}

}  // namespace

Target current_target() { return {"linux", build_arch(), TASKLARK_BUNDLE_TYPE}; }

std::vector<std::string> platform_keys(const Target& target) {
  const std::string base = target.os + "-" + target.arch;
  // A target of linux, aarch64 and unknown gives "linux-aarch64-unknown", then "linux-aarch64".
  return {base + "-" + target.bundle_type, base};
}

}  // namespace tasklark::update
