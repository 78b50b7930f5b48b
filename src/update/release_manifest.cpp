/*
 * Reads the JSON release manifest into a ReleaseManifest and picks the package for the target.
 * read_release_manifest fails only when the body is not JSON. read and its member helpers leave
 * every shape error as text in ManifestRead::invalid; they share that string and signal a problem
 * by setting it. choose_package then tries the platform keys in the order given.
 */
#include "tasklark/update/release_manifest.hpp"

#include <cctype>
#include <nlohmann/json.hpp>

namespace tasklark::update {
namespace {

using nlohmann::json;

// A scheme, a colon and something after it.
bool absolute_address(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos || colon + 1 == text.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (const char c : text.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-')
      return false;
  }
  return true;
}

// Absent and null are the same; anything but a string is not.
std::optional<std::string> text_member(const json& object, const char* key, std::string& invalid) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    // The caller must look at `invalid`, since a wrong type and an absent member both return none.
    invalid = std::string("the `") + key + "` field is not a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::optional<std::string> address_member(const json& object, const char* key,
                                          std::string& invalid) {
  auto text = text_member(object, key, invalid);
  if (text && !absolute_address(*text)) {
    invalid = std::string("the `") + key + "` field is not an absolute address: " + *text;
    return std::nullopt;
  }
  return text;
}

std::optional<ReleaseManifest> read(const json& body, std::string& invalid) {
  if (!body.is_object()) {
    invalid = "the release manifest is not a JSON object";
    return std::nullopt;
  }
  ReleaseManifest m;
  auto version = text_member(body, "version", invalid);
  // "name" is tried only when "version" is absent or null; a non-string "version" has already
  // failed.
  if (!version && invalid.empty()) version = text_member(body, "name", invalid);
  if (!invalid.empty()) return std::nullopt;
  if (!version) {
    invalid = "missing field `version`";
    return std::nullopt;
  }
  // Every leading "v" is removed: "vv1.2.3" gives "1.2.3", and "vvv" gives an empty text.
  const std::size_t start = version->find_first_not_of('v');
  m.version_text = start == std::string::npos ? "" : version->substr(start);
  const auto parsed = manifest::parse_semantic_version(m.version_text);
  if (!parsed) {
    invalid = "the `version` field is not a semantic version: " + *version;
    return std::nullopt;
  }
  m.version = *parsed;
  m.notes = text_member(body, "notes", invalid).value_or("");
  m.pub_date = text_member(body, "pub_date", invalid).value_or("");
  m.url = address_member(body, "url", invalid);
  m.signature = text_member(body, "signature", invalid);
  // Errors in the four members above are checked together here, and only the last one set is kept.
  if (!invalid.empty()) return std::nullopt;
  if (const auto it = body.find("platforms"); it != body.end() && !it->is_null()) {
    if (!it->is_object()) {
      invalid = "the `platforms` field is not an object";
      return std::nullopt;
    }
    auto& platforms = m.platforms.emplace();
    for (const auto& [key, entry] : it->items()) {
      if (!entry.is_object()) {
        invalid = "the platform `" + key + "` is not an object";
        return std::nullopt;
      }
      auto url = address_member(entry, "url", invalid);
      auto signature = text_member(entry, "signature", invalid);
      // Each platform needs an absolute url and a signature; one bad entry rejects the whole
      // manifest rather than only that platform.
      if (invalid.empty() && (!url || !signature))
        invalid = "the platform `" + key + "` lacks `" + (url ? "signature" : "url") + "`";
      if (!invalid.empty()) return std::nullopt;
      platforms[key] = {std::move(*url), std::move(*signature)};
    }
  } else if (!m.url || !m.signature) {
    // Without platforms both are required: the check moves on to the next endpoint.
    invalid = std::string("the `") + (m.url ? "signature" : "url") +
              "` field was not set on the updater response";
    return std::nullopt;
  }
  return m;
}

}  // namespace

shell::Result<ManifestRead> read_release_manifest(std::string_view body) {
  json parsed;
  try {
    // Parse errors come back as a failed Result, unlike shape errors, which succeed with `invalid`
    // set.
    parsed = json::parse(body);
  } catch (const json::exception& e) {
    return shell::fail(e.what());
  }
  ManifestRead out;
  out.manifest = read(parsed, out.invalid);
  return out;
}

shell::Result<ReleasePlatform> choose_package(const ReleaseManifest& manifest,
                                              const std::vector<std::string>& keys) {
  if (!manifest.platforms) {
    // Without platforms every key names the top-level package.
    if (!manifest.url) return shell::fail("the `url` field was not set on the updater response");
    if (!manifest.signature)
      return shell::fail("the `signature` field was not set on the updater response");
    return ReleasePlatform{*manifest.url, *manifest.signature};
  }
  // Keys are tried in the order given, so with platform_keys the bundle-specific key wins over the
  // plain one.
  for (const std::string& key : keys) {
    if (const auto it = manifest.platforms->find(key); it != manifest.platforms->end())
      return it->second;
  }
  std::string tried = "[";
  // For the keys "linux-x86_64-unknown" and "linux-x86_64" this builds ["linux-x86_64-unknown",
  // "linux-x86_64"]; no keys give [].
  for (const std::string& key : keys) tried += (tried.size() > 1 ? ", \"" : "\"") + key + "\"";
  return shell::fail("None of the fallback platforms `" + tried +
                     "]` were found in the response `platforms` object");
}

}  // namespace tasklark::update
