#include "tasklark/auth/records.hpp"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace tasklark::auth {
namespace {

using nlohmann::json;
using shell::fail;
using shell::Result;

// One parsed value with the first key that occurred twice in the record's own objects: the top
// object and, for a session, its account. Keys repeated inside skipped values do not count.
struct Parsed {
  json value;
  std::string duplicate;
};

Result<Parsed> parse(std::string_view text, std::string_view nested_record_key) {
  struct Frame {
    bool object;
    bool checked;
    std::set<std::string> keys;
    std::string last_key;
  };
  std::vector<Frame> frames;
  std::string duplicate;
  const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start: {
        const bool object = event == json::parse_event_t::object_start;
        bool checked = frames.empty();
        if (frames.size() == 1 && frames.front().checked && !nested_record_key.empty())
          checked = frames.front().last_key == nested_record_key;
        frames.push_back(Frame{object, checked && object, {}, {}});
        break;
      }
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        frames.pop_back();
        break;
      case json::parse_event_t::key: {
        Frame& frame = frames.back();
        frame.last_key = parsed.get<std::string>();
        if (frame.checked && !frame.keys.insert(frame.last_key).second && duplicate.empty())
          duplicate = frame.last_key;
        break;
      }
      case json::parse_event_t::value:
        break;
    }
    return true;
  };
  try {
    // Strict: only white space may follow the value.
    return Parsed{json::parse(text.begin(), text.end(), watch, true, false), duplicate};
  } catch (const json::exception& e) {
    std::string message = e.what();
    if (const auto end = message.find("] "); message.starts_with("[json.") && end != message.npos)
      message.erase(0, end + 2);
    return fail(message);
  }
}

std::string describe(const json& value) {
  std::string found = value.type_name();
  if (value.is_primitive() && !value.is_null()) found += " " + value.dump();
  return found;
}

// Reads the listed fields of one object; each error names the record.
class Fields {
 public:
  Fields(const json& object, std::string record) : object_(object), record_(std::move(record)) {}

  const json* find(std::string_view key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  Result<std::string> text(std::string_view key) const {
    const json* value = find(key);
    if (!value) return missing(key);
    if (!value->is_string()) return wrong(key, *value, "a string");
    return value->get<std::string>();
  }
  Result<std::optional<std::string>> optional_text(std::string_view key) const {
    const json* value = find(key);
    if (!value || value->is_null()) return std::optional<std::string>{};
    if (!value->is_string()) return wrong(key, *value, "a string");
    return std::optional<std::string>(value->get<std::string>());
  }
  Result<std::uint64_t> unsigned_number(std::string_view key) const {
    const json* value = find(key);
    if (!value) return missing(key);
    if (!value->is_number_unsigned()) return wrong(key, *value, "an unsigned whole number");
    return value->get<std::uint64_t>();
  }
  shell::Error missing(std::string_view key) const {
    return fail("missing field `" + std::string(key) + "` in " + record_);
  }
  shell::Error wrong(std::string_view key, const json& value, std::string_view expected) const {
    return fail("invalid type: " + describe(value) + ", expected " + std::string(expected) +
                " for `" + std::string(key) + "` in " + record_);
  }

 private:
  const json& object_;
  std::string record_;
};

Result<void> object_check(const json& value, std::string_view record) {
  if (!value.is_object())
    return fail("invalid type: " + describe(value) + ", expected " + std::string(record));
  return {};
}

Result<Account> account_from(const json& value) {
  if (auto ok = object_check(value, "struct Account"); !ok) return ok.take_error();
  const Fields fields(value, "struct Account");
  auto id = fields.text("id");
  if (!id) return id.take_error();
  auto name = fields.text("name");
  if (!name) return name.take_error();
  auto username = fields.text("username");
  if (!username) return username.take_error();
  return Account{*id, *name, *username};
}

// Parses `text` as one record and rejects a key given twice.
template <class Build>
auto read(std::string_view text, std::string_view record, std::string_view nested, Build build)
    -> decltype(build(std::declval<const json&>())) {
  auto parsed = parse(text, nested);
  if (!parsed) return parsed.take_error();
  if (!parsed->duplicate.empty())
    return fail("duplicate field `" + parsed->duplicate + "` in " + std::string(record));
  return build(parsed->value);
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
  return read(text, "struct Session", "account", [](const json& value) -> Result<Session> {
    if (auto ok = object_check(value, "struct Session"); !ok) return ok.take_error();
    const Fields fields(value, "struct Session");
    Session session;
    for (auto [key, target] :
         {std::pair{"tenant_id", &session.tenant_id}, std::pair{"client_id", &session.client_id},
          std::pair{"scope", &session.scope}, std::pair{"refresh_token", &session.refresh_token}}) {
      auto field = fields.text(key);
      if (!field) return field.take_error();
      *target = std::move(*field);
    }
    const json* account = fields.find("account");
    if (!account) return fields.missing("account");
    auto read_account = account_from(*account);
    if (!read_account) return read_account.take_error();
    session.account = std::move(*read_account);
    return session;
  });
}

Result<Account> read_account(std::string_view text) {
  return read(text, "struct Account", "", account_from);
}

Result<TokenResponse> read_token_response(std::string_view text) {
  return read(text, "struct TokenResponse", "", [](const json& value) -> Result<TokenResponse> {
    if (auto ok = object_check(value, "struct TokenResponse"); !ok) return ok.take_error();
    const Fields fields(value, "struct TokenResponse");
    auto access_token = fields.text("access_token");
    if (!access_token) return access_token.take_error();
    auto expires_in = fields.unsigned_number("expires_in");
    if (!expires_in) return expires_in.take_error();
    auto refresh_token = fields.optional_text("refresh_token");
    if (!refresh_token) return refresh_token.take_error();
    auto id_token = fields.optional_text("id_token");
    if (!id_token) return id_token.take_error();
    return TokenResponse{*access_token, *expires_in, *refresh_token, *id_token};
  });
}

Result<TokenError> read_token_error(std::string_view text) {
  return read(text, "struct TokenError", "", [](const json& value) -> Result<TokenError> {
    if (auto ok = object_check(value, "struct TokenError"); !ok) return ok.take_error();
    const Fields fields(value, "struct TokenError");
    auto error = fields.text("error");
    if (!error) return error.take_error();
    auto description = fields.optional_text("error_description");
    if (!description) return description.take_error();
    return TokenError{*error, *description};
  });
}

Result<Claims> read_claims(std::string_view text) {
  return read(text, "struct Claims", "", [](const json& value) -> Result<Claims> {
    if (auto ok = object_check(value, "struct Claims"); !ok) return ok.take_error();
    const Fields fields(value, "struct Claims");
    auto oid = fields.text("oid");
    if (!oid) return oid.take_error();
    auto name = fields.optional_text("name");
    if (!name) return name.take_error();
    auto username = fields.optional_text("preferred_username");
    if (!username) return username.take_error();
    return Claims{*oid, *name, *username};
  });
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
  out += account_to_json(session.account);
  out += '}';
  return out;
}

}  // namespace tasklark::auth
