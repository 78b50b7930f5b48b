// Fuzz target: minisign public key and signature texts, as the update settings and the release
// manifest carry them (base64 of the whole file). The input is the signed bytes, the signature
// text and the public key text, in this order, each part ended by a line "%%".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "require.hpp"
#include "tasklark/update/minisign.hpp"

namespace {

using tasklark::fuzz::require;

std::string_view next_part(std::string_view& rest) {
  constexpr std::string_view kEnd = "\n%%\n";
  const auto end = rest.find(kEnd);
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + kEnd.size());
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tasklark::update;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view signed_bytes = next_part(rest);
  const std::string_view signature = next_part(rest);
  const std::string_view public_key = next_part(rest);

  const auto verified = verify_signature(signed_bytes, signature, public_key);
  if (!verified) {
    const std::string& e = verified.error();
    require(e == kInvalidEncoding || e == kUnsupportedAlgorithm || e == kDifferentKey ||
            e == kVerificationFailed);
    return 0;
  }
  // A signature holds for its bytes only.
  const std::string changed = std::string(signed_bytes) + '\n';
  require(!verify_signature(changed, signature, public_key));
  return 0;
}
