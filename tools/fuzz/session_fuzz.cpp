// Fuzz target: the stored session (auth.json) as sign-in reads it back, its refresh token
// unsealed, and the identity platform's records that are read by the same rules (token answers,
// the identity token's claims).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "require.hpp"
#include "tasklark/auth/protect.hpp"
#include "tasklark/auth/records.hpp"
#include "tasklark/auth/session_file.hpp"
#include "tasklark/auth/sign_in.hpp"

namespace {

using namespace tasklark;

using tasklark::fuzz::require;

// The key the seeds were sealed with.
class FixedKey final : public auth::KeyStore {
 public:
  shell::Result<std::string> key(bool) const override { return std::string(32, 'k'); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static const auto protector = auth::sealing_protector(std::make_shared<FixedKey>());
  static const auth::SessionFile file(protector, "/nonexistent/auth.json");

  if (const auto stored = auth::read_session(bytes)) {
    // What is read is written so that it reads the same again.
    const auto again = auth::read_session(auth::session_to_json(*stored));
    require(again && *again == *stored);
    const auto account = auth::read_account(auth::account_to_json(stored->account));
    require(account && *account == stored->account);
  }
  if (const auto session = file.parse(bytes)) {
    // The clear token seals and unseals to itself.
    const auto sealed = protector->protect(session->refresh_token);
    require(sealed && sealed->starts_with(auth::kSealedPrefix));
    const auto opened = protector->unprotect(*sealed);
    require(opened && *opened == session->refresh_token);
  }
  (void)auth::read_token_response(bytes);
  (void)auth::read_token_error(bytes);
  (void)auth::read_claims(bytes);
  (void)auth::account_from_id_token(bytes);
  return 0;
}
