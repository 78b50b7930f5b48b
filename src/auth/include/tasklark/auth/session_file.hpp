#pragma once
// auth.json: the stored session, owner-only, in the per-user data folder.

#include <memory>
#include <optional>
#include <string>

#include "tasklark/auth/protect.hpp"
#include "tasklark/auth/session.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::auth {

// The program's per-user data folder: $XDG_DATA_HOME/com.velmora.tasklark, else the same under
// ~/.local/share.
shell::Result<std::string> app_data_folder();
// auth.json in it.
shell::Result<std::string> auth_file_path();

class SessionFile {
 public:
  explicit SessionFile(std::shared_ptr<Protector> protector, std::string path = {});

  // Writes the session whole (its folder made owner-only first), or deletes the file when given
  // nothing; a missing file counts as deleted.
  shell::Result<void> save(const std::optional<Session>& session) const;
  // Nobody is signed in when the file is missing, unreadable or not a session, or its token cannot
  // be unprotected; nothing is reported and the file is left as it is.
  std::optional<Session> load() const;
  // The file's bytes read as a session, its refresh token unprotected.
  shell::Result<Session> parse(const std::string& bytes) const;
  // Whether a save could protect the refresh token now.
  shell::Result<void> ready() const;

 private:
  shell::Result<std::string> path() const;

  std::shared_ptr<Protector> protector_;
  std::string path_;  // empty: auth_file_path()
};

}  // namespace tasklark::auth
