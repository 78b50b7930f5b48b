// libFuzzer target: the sign-in listener's reading of a browser's request, from the raw bytes to
// the redirect's pairs. Checks what must hold for any input, not only that nothing crashes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tasklark/auth/encoding.hpp"
#include "tasklark/auth/loopback.hpp"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tasklark::auth;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto target = request_target(bytes);
  if (!target) return 0;
  require(!target->empty());
  require(target->find_first_of(" \t\r\n") == std::string::npos);
  require(utf8_lossy(*target) == *target);
  const auto url = parse_target(*target);
  if (!url) return 0;
  require(url->path.starts_with('/'));
  const Pairs pairs = form_decode(url->query);
  for (const auto& [name, value] : pairs) {
    require(utf8_lossy(name) == name && utf8_lossy(value) == value);
  }
  // What we would send is read back as the same pairs.
  require(form_decode(form_encode(pairs)) == pairs);
  return 0;
}
