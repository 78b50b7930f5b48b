/*
 * Parses record text with a SAX builder into a json tree, where a key that occurs twice becomes a
 * discarded value in place of either copy. RecordReader then serves typed reads through find. find
 * records each key asked for, checks presence, null, duplication and type, and turns the first
 * problem into a message prefixed with the record name. Once error_ is set, every read returns its
 * empty value and later failures are dropped. Callers can therefore read all fields and check ok()
 * once at the end.
 */
#include "tasklark/net/record.hpp"

#include <deque>
#include <vector>

namespace tasklark::net {
namespace {

using nlohmann::json;

// Builds the document like nlohmann's own parser, except that a key seen twice in one object
// becomes a discarded value there (the later values go to a spare slot and are dropped).
class Builder {
 public:
  // Each callback returns true so sax_parse keeps going; only parse_error stops it.
  bool null() { return put(json(nullptr)); }
  bool boolean(bool v) { return put(json(v)); }
  bool number_integer(json::number_integer_t v) { return put(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return put(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return put(json(v)); }
  bool string(json::string_t& v) { return put(json(std::move(v))); }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // Runs before the member's value arrives and sets member_ to the slot that place will fill.
  bool key(json::string_t& name) {
    json& object = *open_.back();
    // On a repeat, the existing member becomes discarded and this copy goes to a spare slot; a
    // third copy of the same key finds the discarded member and is sent to the spare slots as
    // well.
    if (const auto it = object.find(name); it != object.end()) {
      *it = json(json::value_t::discarded);
      // The spare slot gives a nested object or array a real address to build into even though it
      // is dropped. The deque keeps earlier slots in place while more are added.
      member_ = &spare_.emplace_back();
    } else {
      // operator[] inserts a null placeholder that place then overwrites. The std::map behind a
      // json object keeps this pointer valid while later keys are inserted.
      member_ = &object[name];
    }
    return true;
  }
  // Keeps nlohmann's message and returns false, which makes sax_parse report failure.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    message_ = e.what();
    return false;
  }

  json root;
  const std::string& message() const { return message_; }

 private:
  // Stores a value as the root at top level, appends it in an array, or puts it in the slot the
  // last key chose. Its address is returned so that open can build into it.
  json* place(json value) {
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      // This pointer is used only until this element closes, before any later push_back on the
      // same array can move it.
      return &parent.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool put(json value) {
    place(std::move(value));
    return true;
  }
  bool open(json value) {
    open_.push_back(place(std::move(value)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::vector<json*> open_;
  json* member_ = nullptr;
  std::deque<json> spare_;
  std::string message_;
};

// nlohmann's messages start with "[json.exception.parse_error.101] ": keep what follows.
std::string plain(std::string message) {
  // A message without that prefix, or without the closing "] ", comes back unchanged.
  if (message.starts_with("[json.exception.")) {
    if (const auto end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
  }
  return message;
}

std::string key_text(std::string_view key) {
  // Quotes the key as a JSON string, so odd characters appear escaped in messages; the replace
  // handler substitutes invalid UTF-8 instead of throwing.
  return json(std::string(key)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Names a value's JSON type for messages. nlohmann's parser stores non-negative integers as
// unsigned, so number_integer is met only for negatives; discarded values fall to the default.
std::string kind_of(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
      return "a negative number";
    case json::value_t::number_unsigned:
      return "a whole number";
    case json::value_t::number_float:
      return "a fractional number";
    case json::value_t::string:
      return "a text";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "an unreadable value";
  }
}

}  // namespace

shell::Result<json> parse_json_object(std::string_view text) {
  Builder builder;
  // strict makes any text after the value fail, and comments are refused.
  const bool parsed =
      json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json,
                      /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed) return shell::fail(plain(builder.message()));
  // A well-formed value that is not an object fails by its kind, e.g. [1] gives "expected a JSON
  // object, found an array".
  if (!builder.root.is_object()) {
    return shell::fail("expected a JSON object, found " + kind_of(builder.root));
  }
  return std::move(builder.root);
}

RecordReader::RecordReader(json value, std::string record)
    : value_(std::move(value)), record_(std::move(record)) {
  // Any json is accepted, but a non-object fails at once, so every later read returns empty.
  if (!value_.is_object()) fail("expected a JSON object, found " + kind_of(value_));
}

RecordReader RecordReader::parse(std::string_view text, std::string record) {
  auto parsed = parse_json_object(text);
  if (!parsed) {
    // A failed parse still gives a reader, with an empty object and the parse message, so callers
    // use the same ok() check.
    RecordReader reader(json::object(), std::move(record));
    reader.fail(parsed.error());
    return reader;
  }
  return RecordReader(std::move(*parsed), std::move(record));
}

const std::string& RecordReader::error() const {
  // A static empty string lets error() return a reference in both cases.
  static const std::string none;
  return error_ ? *error_ : none;
}

void RecordReader::fail(std::string message) {
  // Only the first failure is kept, prefixed with the record name, e.g. "struct Claims: required
  // key \"sub\" is missing".
  if (!error_) error_ = record_ + ": " + message;
}

const json* RecordReader::find(std::string_view key, Want want, bool required) {
  // After a failure the key is not even recorded as asked.
  if (error_) return nullptr;
  // The key is recorded before any check, so refuse_other_keys accepts it even when it was missing
  // or of the wrong type.
  asked_.emplace(key);
  const auto it = value_.find(key);
  // Absent and null are treated alike: an optional read returns empty, and a required one fails
  // with a message telling which case it was.
  if (it == value_.end() || it->is_null()) {
    if (required) {
      fail(it == value_.end() ? "required key " + key_text(key) + " is missing"
                              : "required key " + key_text(key) + " is null");
    }
    return nullptr;
  }
  // A discarded value marks a key the builder saw more than once; only a read of that key fails.
  if (it->is_discarded()) {
    fail("key " + key_text(key) + " occurs more than once");
    return nullptr;
  }
  const char* wanted = nullptr;
  bool fits = false;
  switch (want) {
    case Want::Text:
      fits = it->is_string();
      wanted = "a text";
      break;
    case Want::Unsigned:
      // Only nlohmann's unsigned integer type fits: 3 is accepted, while -1 and 2.5 are refused.
      fits = it->is_number_unsigned();
      wanted = "a whole number of at least 0";
      break;
    case Want::Boolean:
      fits = it->is_boolean();
      wanted = "a boolean";
      break;
    case Want::Object:
      fits = it->is_object();
      wanted = "an object";
      break;
  }
  if (!fits) {
    fail("key " + key_text(key) + " holds " + kind_of(*it) + ", expected " + wanted);
    return nullptr;
  }
  return &*it;
}

std::string RecordReader::text(std::string_view key) {
  const json* v = find(key, Want::Text, true);
  return v ? v->get<std::string>() : std::string{};
}

std::optional<std::string> RecordReader::optional_text(std::string_view key) {
  const json* v = find(key, Want::Text, false);
  return v ? std::optional(v->get<std::string>()) : std::nullopt;
}

std::uint64_t RecordReader::unsigned_number(std::string_view key) {
  const json* v = find(key, Want::Unsigned, true);
  // After any failure this is 0, so the value means nothing unless ok() holds.
  return v ? v->get<std::uint64_t>() : 0;
}

std::optional<std::uint64_t> RecordReader::optional_unsigned_number(std::string_view key) {
  const json* v = find(key, Want::Unsigned, false);
  return v ? std::optional(v->get<std::uint64_t>()) : std::nullopt;
}

bool RecordReader::boolean(std::string_view key) {
  const json* v = find(key, Want::Boolean, true);
  return v ? v->get<bool>() : false;
}

RecordReader RecordReader::object(std::string_view key, std::string record) {
  // When the key can't be read, the nested reader starts failed with "not read: " followed by this
  // reader's message. If this reader had already failed, that message is the earlier failure.
  const json* v = find(key, Want::Object, true);
  RecordReader nested(v ? *v : json::object(), std::move(record));
  if (!v) nested.fail("not read: " + error());
  return nested;
}

std::optional<RecordReader> RecordReader::optional_object(std::string_view key,
                                                          std::string record) {
  const json* v = find(key, Want::Object, false);
  if (!v) return std::nullopt;
  // The nested reader gets its own copy of the subobject; failures inside it never reach this
  // reader.
  return RecordReader(*v, std::move(record));
}

// Meant to be called after the reads. It walks the object's keys in order and fails on the first
// key not asked for; a duplicated key that was never asked for is reported as unknown.
void RecordReader::refuse_other_keys() {
  if (error_) return;
  for (const auto& [key, unused] : value_.items()) {
    if (!asked_.contains(key)) {
      fail("unknown key " + key_text(key));
      return;
    }
  }
}

}  // namespace tasklark::net
