#pragma once
// Strict reading of JSON records (a stored session, the identity platform's answers): the text is
// one JSON object with nothing but white space after it; keys match exactly; a key asked for that
// occurs twice, is missing when required, or holds the wrong JSON type (null for a required value
// included) makes the record unreadable. Keys not asked for are skipped, unless the caller
// refuses them. Every message names the record, e.g. "struct Claims: ...".
//
//   auto r = RecordReader::parse(body, "struct TokenResponse");
//   auto token = r.text("access_token");
//   auto expires_in = r.unsigned_number("expires_in");
//   auto refresh = r.optional_text("refresh_token");
//   if (!r.ok()) return shell::fail(r.error());
//
// After the first failure every read answers an empty value and the message stays the first one.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tasklark/shell/result.hpp"

namespace tasklark::net {

// Parses `text` as one JSON object. A repeated key is kept as a member that reads as an error, so
// only records that ask for that key refuse it.
shell::Result<nlohmann::json> parse_json_object(std::string_view text);

class RecordReader {
 public:
  // `record` names the record in messages.
  RecordReader(nlohmann::json value, std::string record);
  static RecordReader parse(std::string_view text, std::string record);

  std::string text(std::string_view key);
  std::optional<std::string> optional_text(std::string_view key);
  std::uint64_t unsigned_number(std::string_view key);
  std::optional<std::uint64_t> optional_unsigned_number(std::string_view key);
  bool boolean(std::string_view key);
  // A nested record; its failures are its own (check both readers).
  RecordReader object(std::string_view key, std::string record);
  std::optional<RecordReader> optional_object(std::string_view key, std::string record);
  // Fails on every key that no read above has asked for.
  void refuse_other_keys();

  bool ok() const { return !error_; }
  // The first failure's message; empty while ok().
  const std::string& error() const;

 private:
  enum class Want { Text, Unsigned, Boolean, Object };
  // The value under `key` when it has the wanted type; nullptr when absent or null (with a failure
  // when `required`), or after a failure.
  const nlohmann::json* find(std::string_view key, Want want, bool required);
  void fail(std::string message);

  nlohmann::json value_;
  std::string record_;
  std::set<std::string, std::less<>> asked_;
  std::optional<std::string> error_;
};

}  // namespace tasklark::net
