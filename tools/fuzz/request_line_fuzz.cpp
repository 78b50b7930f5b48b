// libFuzzer target: the sign-in listener's reading of a browser's request, from the raw bytes to
// the redirect's pairs. Checks what must hold for any input, not only that nothing crashes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "require.hpp"
#include "tasklark/auth/loopback.hpp"
#include "tasklark/auth/pairs.hpp"
#include "tasklark/net/form.hpp"
#include "tasklark/net/utf8.hpp"

namespace {

using tasklark::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tasklark::auth;
  namespace net = tasklark::net;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto target = request_target(bytes);
  if (!target) return 0;
  require(!target->empty());
  require(target->find_first_of(" \t\r\n") == std::string::npos);
  require(net::utf8_replacing_invalid(*target) == *target);
  const auto url = parse_target(*target);
  if (!url) return 0;
  require(url->path.starts_with('/'));
  const Pairs pairs = net::form_parse(url->query);
  for (const auto& [name, value] : pairs) {
    require(net::utf8_replacing_invalid(name) == name &&
            net::utf8_replacing_invalid(value) == value);
  }
  // What we would send is read back as the same pairs.
  require(net::form_parse(net::form_serialize(pairs)) == pairs);
  // The wait and the code's redemption read the first pair of each name.
  for (const char* name : {"state", "code", "error", "error_description"}) {
    const std::string* value = query_param(pairs, name);
    const auto first = std::find_if(pairs.begin(), pairs.end(),
                                    [&](const auto& pair) { return pair.first == name; });
    require(first == pairs.end() ? value == nullptr : value == &first->second);
  }
  return 0;
}
