/*
 * Reads sign-in records through net::RecordReader and writes Session and Account as compact JSON.
 * Each reader asks for every field, then checks ok() once and returns the reader's error. The
 * writers emit keys in the fixed order that read_session and read_account look for, with the
 * account nested under "account".
 */
#include "tasklark/auth/records.hpp"

#include "tasklark/net/record.hpp"

namespace tasklark::auth {
namespace {

using net::RecordReader;
using shell::fail;
using shell::Result;

// Reads the three required keys; any error stays in `r`, and the caller must check it.
Account account_from(RecordReader& r) {
  Account account;
  account.id = r.text("id");
  account.name = r.text("name");
  account.username = r.text("username");
  return account;
}

void append_text(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_member(std::string& out, std::string_view key, std::string_view text) {
  append_text(out, key);
  out += ':';
  append_text(out, text);
}

}  // namespace

Result<Session> read_session(std::string_view text) {
  auto r = RecordReader::parse(text, "struct Session");
  Session session;
  session.tenant_id = r.text("tenant_id");
  session.client_id = r.text("client_id");
  session.scope = r.text("scope");
  session.refresh_token = r.text("refresh_token");
  auto account = r.object("account", "struct Account");
  // The outer reader is checked before the nested one is read, so a missing or mistyped "account"
  // reports the outer error.
  if (!r.ok()) return fail(r.error());
  session.account = account_from(account);
  // The nested reader keeps its own errors, so it needs its own check.
  if (!account.ok()) return fail(account.error());
  return session;
}

Result<Account> read_account(std::string_view text) {
  auto r = RecordReader::parse(text, "struct Account");
  Account account = account_from(r);
  if (!r.ok()) return fail(r.error());
  return account;
}

Result<TokenResponse> read_token_response(std::string_view text) {
  auto r = RecordReader::parse(text, "struct TokenResponse");
  TokenResponse response;
  response.access_token = r.text("access_token");
  // Read as an unsigned number under the file's type rules.
  response.expires_in = r.unsigned_number("expires_in");
  response.refresh_token = r.optional_text("refresh_token");
  response.id_token = r.optional_text("id_token");
  if (!r.ok()) return fail(r.error());
  return response;
}

Result<TokenError> read_token_error(std::string_view text) {
  auto r = RecordReader::parse(text, "struct TokenError");
  TokenError error;
  error.error = r.text("error");
  error.error_description = r.optional_text("error_description");
  if (!r.ok()) return fail(r.error());
  return error;
}

Result<Claims> read_claims(std::string_view text) {
  auto r = RecordReader::parse(text, "struct Claims");
  Claims claims;
  claims.oid = r.text("oid");
  claims.name = r.optional_text("name");
  claims.preferred_username = r.optional_text("preferred_username");
  if (!r.ok()) return fail(r.error());
  return claims;
}

std::string account_to_json(const Account& account) {
  std::string out = "{";
  append_member(out, "id", account.id);
  out += ',';
  append_member(out, "name", account.name);
  out += ',';
  append_member(out, "username", account.username);
  out += '}';
  return out;
}

std::string session_to_json(const Session& session) {
  std::string out = "{";
  append_member(out, "tenant_id", session.tenant_id);
  out += ',';
  append_member(out, "client_id", session.client_id);
  out += ',';
  append_member(out, "scope", session.scope);
  out += ',';
  append_member(out, "refresh_token", session.refresh_token);
  out += ",\"account\":";
  // Nested through account_to_json, the same shape read_session expects.
  out += account_to_json(session.account);
  out += '}';
  return out;
}

}  // namespace tasklark::auth
