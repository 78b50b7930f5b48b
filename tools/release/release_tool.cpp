// The release script's use of the program's own update code, built from the same sources as the
// program it releases:
//   release_tool key                              the platform key this build's updates look for
//   release_tool version                          this build's version
//   release_tool manifest URL SIGNATURE_FILE      the release manifest of this build's version
//   release_tool verify MANIFEST PACKAGE [PUBLIC_KEY_FILE]
// `verify` runs the update as an older copy of this build would: the check against the manifest,
// the download (served from PACKAGE), the signature against the built-in public key (or the given
// key file), the choice of the file to install and its start-up check. It prints what it found, or
// the failure's text and exits 1.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tasklark/host/update_start.hpp"
#include "tasklark/manifest/context.hpp"
#include "tasklark/manifest/release_notes.hpp"
#include "tasklark/manifest/update_settings.hpp"
#include "tasklark/net/base64url.hpp"
#include "tasklark/update/check.hpp"
#include "tasklark/update/minisign.hpp"
#include "tasklark/update/package.hpp"
#include "tasklark/update/target.hpp"

namespace {

namespace update = tasklark::update;
namespace manifest = tasklark::manifest;

// An older copy: any release of this build is newer.
constexpr const char* kOlderVersion = "0.0.0";
constexpr const char* kEndpoint = "https://release.check/latest.json";

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int fail(const std::string& text) {
  std::fprintf(stderr, "release_tool: %s\n", text.c_str());
  return 1;
}

// Standard base64 with padding, as minisign files are given in the manifest and the settings.
std::string base64(std::string_view bytes) {
  std::string out = tasklark::net::base64url_encode(bytes);
  for (char& c : out) c = c == '-' ? '+' : c == '_' ? '/' : c;
  out.append((4 - out.size() % 4) % 4, '=');
  return out;
}

// Now, or SOURCE_DATE_EPOCH for a reproducible release, as RFC 3339 in UTC.
std::string pub_date() {
  std::time_t when = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch)
    when = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  char text[32];
  std::tm parts{};
  gmtime_r(&when, &parts);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string platform_key() { return update::platform_keys(update::current_target()).front(); }

int write_manifest(const std::string& url, const std::string& signature_file) {
  const auto signature = read_file(signature_file);
  if (!signature) return fail("cannot read " + signature_file);
  // The newest release notes are this version's.
  const auto notes = nlohmann::json::parse(manifest::RELEASE_NOTES).at(0).at("notes");
  nlohmann::ordered_json out;
  out["version"] = manifest::VERSION;
  out["notes"] = notes;
  out["pub_date"] = pub_date();
  out["platforms"][platform_key()] = {{"url", url}, {"signature", base64(*signature)}};
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}

int verify(const std::string& manifest_file, const std::string& package_file,
           const std::string& key_file) {
  const auto manifest_body = read_file(manifest_file);
  if (!manifest_body) return fail("cannot read " + manifest_file);
  const auto package = read_file(package_file);
  if (!package) return fail("cannot read " + package_file);
  std::string public_key(manifest::UPDATE_PUBLIC_KEY);
  if (!key_file.empty()) {
    const auto key = read_file(key_file);
    if (!key) return fail("cannot read " + key_file);
    public_key = base64(*key);
  }
  const std::string package_name = std::filesystem::path(package_file).filename().string();
  // The endpoint answers the manifest; the package's address must name the package file.
  const update::Transport transport = [&](const tasklark::net::Request& request) {
    tasklark::net::Response response;
    response.status = 404;
    if (request.url == kEndpoint) {
      response.status = 200;
      response.body = *manifest_body;
    } else if (request.url.size() > package_name.size() &&
               request.url.ends_with("/" + package_name)) {
      response.status = 200;
      response.body = *package;
    }
    return tasklark::net::Outcome(std::move(response));
  };
  const update::UpdaterSettings settings{
      {kEndpoint}, public_key, kOlderVersion, update::current_target()};
  auto found = update::check_for_update(settings, transport);
  if (!found) return fail("the check failed: " + found.error());
  if (!*found) return fail("the manifest offers no update to an older copy");
  const update::Update& offered = **found;
  if (offered.version != manifest::VERSION)
    return fail("the manifest offers " + offered.version + ", this build is " + manifest::VERSION);
  auto bytes = update::download_package(offered, transport);
  if (!bytes) return fail("the download failed (" + offered.download_url + "): " + bytes.error());
  if (auto verified = update::verify_signature(*bytes, offered.signature, public_key); !verified)
    return fail("the signature: " + verified.error());
  auto file = update::installable(std::move(*bytes), settings.target, update::kPackageMaxBytes);
  if (!file) return fail("the package: " + file.error());
  if (file->kind != update::InstallKind::Executable)
    return fail("the package holds no program for this system");
  // The package itself is the program file (bundle kind bin): it starts as the installed one will.
  if (auto starts = tasklark::host::check_program_starts(package_file); !starts)
    return fail("the package: " + starts.error());
  std::printf("%s %s for %s: %s, signature good, starts, %zu bytes to install\n",
              manifest::PRODUCT_NAME, offered.version.c_str(), platform_key().c_str(),
              offered.download_url.c_str(), file->bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "key" && argc == 2) {
    std::printf("%s\n", platform_key().c_str());
    return 0;
  }
  if (command == "version" && argc == 2) {
    std::printf("%s\n", manifest::VERSION);
    return 0;
  }
  if (command == "manifest" && argc == 4) return write_manifest(argv[2], argv[3]);
  if (command == "verify" && (argc == 4 || argc == 5))
    return verify(argv[2], argv[3], argc == 5 ? argv[4] : "");
  std::fprintf(stderr,
               "usage: %s key | version\n"
               "       %s manifest URL SIGNATURE_FILE\n"
               "       %s verify MANIFEST PACKAGE [PUBLIC_KEY_FILE]\n",
               argv[0], argv[0], argv[0]);
  return 2;
}
