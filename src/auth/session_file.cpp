/*
 * Finds where the signed-in session lives on disk and reads and writes it there, with the refresh
 * token sealed by a Protector. save seals the token first, makes the folder chain, then writes the
 * JSON atomically and owner-only; save with no session deletes the file. load reverses this and
 * turns every failure into "no session", so a missing, unreadable or unsealable file all look
 * signed out. An empty path given to the constructor means the default place under the user's data
 * folder, worked out anew on each call.
 */
#include "tasklark/auth/session_file.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tasklark/auth/records.hpp"
#include "tasklark/shell/files.hpp"

namespace tasklark::auth {
namespace {

namespace fs = std::filesystem;
using shell::fail;
using shell::Result;

constexpr const char* kAppFolder = "com.velmora.tasklark";

shell::Error system_error(const std::string& path, int error) {
  return fail(path + ": " + std::generic_category().message(error));
}

// Every missing folder is made owner-only; the program's own folder is made so even when it exists.
Result<void> make_folder(const fs::path& folder) {
  // Each prefix of the path is made in turn: "/a/b" tries "/", "/a", then "/a/b". Existing ones
  // raise EEXIST and keep their own modes.
  fs::path walked;
  for (const fs::path& part : folder) {
    walked /= part;
    if (::mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST) return system_error(walked, errno);
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return system_error(folder, errno);
  if (!S_ISDIR(info.st_mode)) return system_error(folder, ENOTDIR);
  // Only the permission bits are compared, so a folder at 0755 is changed while one already at
  // 0700 is left alone.
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    return system_error(folder, errno);
  return {};
}

}  // namespace

Result<std::string> app_data_folder() {
  std::string base;
  // A relative or empty value is ignored, as is HOME below, and the password database is the last
  // source. For example, with only HOME=/home/u set, the base is /home/u/.local/share.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    base = data;
  } else {
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env == '/') {
      home = env;
    } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
      home = entry->pw_dir;
    }
    if (home.empty()) return fail("The local data folder could not be found (no home folder)");
    base = home + "/.local/share";
  }
  return (fs::path(base) / kAppFolder).string();
}

Result<std::string> auth_file_path() {
  auto folder = app_data_folder();
  if (!folder) return folder.take_error();
  return (fs::path(*folder) / "auth.json").string();
}

SessionFile::SessionFile(std::shared_ptr<Protector> protector, std::string path)
    : protector_(std::move(protector)), path_(std::move(path)) {}

Result<std::string> SessionFile::path() const {
  if (!path_.empty()) return path_;
  return auth_file_path();
}

Result<void> SessionFile::save(const std::optional<Session>& session) const {
  auto file = path();
  if (!file) return file.take_error();
  if (!session) {
    // Deleting a file that is already gone counts as success.
    if (::unlink(file->c_str()) != 0 && errno != ENOENT) return system_error(*file, errno);
    return {};
  }
  // The token is protected before anything touches the disk: no Secret Service, no file.
  auto sealed = protector_->protect(session->refresh_token);
  if (!sealed) return sealed.take_error();
  if (auto made = make_folder(fs::path(*file).parent_path()); !made) return made;
  // A copy carries the sealed token, and the caller's session keeps the plain one.
  Session stored = *session;
  stored.refresh_token = std::move(*sealed);
  return shell::write_file_atomically(*file, session_to_json(stored), shell::FileMode::OwnerOnly);
}

Result<void> SessionFile::ready() const { return protector_->ready(); }

Result<Session> SessionFile::parse(const std::string& bytes) const {
  auto session = read_session(bytes);
  if (!session) return session;
  auto token = protector_->unprotect(session->refresh_token);
  if (!token) return token.take_error();
  session->refresh_token = std::move(*token);
  return session;
}

std::optional<Session> SessionFile::load() const {
  auto file = path();
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Only a hard read error stops here. An empty file reaches parse, and a failing parse also
  // yields no session.
  if (in.bad()) return std::nullopt;
  auto session = parse(bytes.str());
  if (!session) return std::nullopt;
  return std::move(*session);
}

}  // namespace tasklark::auth
