#pragma once
// The records that sign-in reads and writes, by one set of reading rules: an object whose listed
// keys occur at most once and with exactly their JSON type (null only for an optional one), other
// keys skipped, nothing but white space after it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tasklark/auth/session.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::auth {

// The token endpoint's answer to a granted request.
struct TokenResponse {
  std::string access_token;
  std::uint64_t expires_in = 0;
  std::optional<std::string> refresh_token;
  std::optional<std::string> id_token;
};

// The token endpoint's answer to a refused request.
struct TokenError {
  std::string error;
  std::optional<std::string> error_description;
};

// What sign-in reads from the identity token.
struct Claims {
  std::string oid;
  std::optional<std::string> name;
  std::optional<std::string> preferred_username;
};

// The refresh token comes back as it stands in the text (sealed or not).
shell::Result<Session> read_session(std::string_view text);
shell::Result<Account> read_account(std::string_view text);
shell::Result<TokenResponse> read_token_response(std::string_view text);
shell::Result<TokenError> read_token_error(std::string_view text);
shell::Result<Claims> read_claims(std::string_view text);

// Compact JSON, keys in their fixed order; only '"', '\\' and characters below U+0020 escaped.
std::string session_to_json(const Session& session);
std::string account_to_json(const Account& account);

}  // namespace tasklark::auth
