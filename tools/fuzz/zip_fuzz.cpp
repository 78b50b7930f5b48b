// Fuzz target: a downloaded update package, ZIP archives above all: the entry chosen for Linux and
// for the Windows seam, read into memory within the size limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "require.hpp"
#include "tasklark/update/package.hpp"

namespace {

using tasklark::fuzz::require;

// Small, so that a declared entry size cannot make every run allocate the real limit.
constexpr std::uint64_t kMaxSize = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tasklark::update;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const PackageKind kind = package_kind(bytes);
  for (const Target& target :
       {Target{"linux", "x86_64", "appimage"}, Target{"windows", "x86_64", "nsis"}}) {
    const auto got = installable(bytes, target, kMaxSize);
    if (!got) {
      require(!got.error().empty());
      continue;
    }
    require(got->bytes.size() <= (kind == PackageKind::Archive ? kMaxSize : bytes.size()));
    // Only an archive's entry differs from the download itself.
    if (kind != PackageKind::Archive) require(got->bytes == bytes);
    const bool windows = target.os == "windows";
    require(windows ? got->kind != InstallKind::Executable : got->kind == InstallKind::Executable);
  }
  return 0;
}
