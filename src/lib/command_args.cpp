/*
 * Reads typed values from a command's JSON arguments, answering with a message for a missing key
 * or for a value of the wrong type. Arguments that are not a JSON object count as having no keys.
 */
#include "tasklark/host/command_args.hpp"

namespace tasklark::host {
namespace {

using nlohmann::json;

shell::Error missing(std::string_view command, std::string_view key) {
  return shell::fail("command " + std::string(command) + " missing required key " +
                     std::string(key));
}

shell::Error invalid(std::string_view command, std::string_view key, const json& value,
                     std::string_view expected) {
  // For example, the number 5 where a string is wanted reads "invalid type: number 5, expected a
  // string". Null, arrays and objects give their type name alone.
  std::string found = value.type_name();
  if (value.is_primitive() && !value.is_null()) found += " " + value.dump();
  return shell::fail("invalid args `" + std::string(key) + "` for command `" +
                     std::string(command) + "`: invalid type: " + found + ", expected " +
                     std::string(expected));
}

// Returns a pointer into args, valid only as long as args is.
const json* find(const json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

shell::Result<bool> bool_arg(const json& args, std::string_view command, std::string_view key) {
  const json* value = find(args, key);
  if (!value) return missing(command, key);
  if (!value->is_boolean()) return invalid(command, key, *value, "a boolean");
  return value->get<bool>();
}

shell::Result<std::string> string_arg(const json& args, std::string_view command,
                                      std::string_view key) {
  const json* value = find(args, key);
  if (!value) return missing(command, key);
  if (!value->is_string()) return invalid(command, key, *value, "a string");
  return value->get<std::string>();
}

}  // namespace tasklark::host
