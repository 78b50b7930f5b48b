#pragma once
// Installing on Linux: the verified program is written beside the running one under a name of our
// own; it takes the program's name while the old file stays beside it, until the new program has
// come up, and the old one is put back if it does not.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tasklark/shell/result.hpp"

namespace tasklark::host {

// Whether `file` is one of the names an install of `program_name` gives its files beside it:
// ".<name>.new-XXXXXXXX" (the new program) and ".<name>.old-XXXXXXXX" (the old one, kept).
bool is_install_leftover(std::string_view file, std::string_view program_name);

// Removes what installs that did not finish (a process killed half-way) left beside `program`,
// unless an install in that folder is under way: it holds the folder's lock.
void remove_install_leftovers(const std::filesystem::path& program);

// Called at named points of an install; tests end the process there.
using InstallStage = std::function<void(std::string_view)>;
inline constexpr std::string_view kStageWriting = "writing";    // part of the new file is written
inline constexpr std::string_view kStageRenaming = "renaming";  // the old file is kept beside
inline constexpr std::string_view kStageSwapped = "swapped";    // the new file has the name

// One install of a new program file in place of `program`. Each step either succeeds or leaves
// the program file as it was; the destructor removes the new file or puts the old program back
// unless `commit` was called.
class ProgramInstall {
 public:
  // Takes the folder's lock (waiting for an install of another process there to end), removes
  // leftovers and writes `bytes` to a new file beside `program`, synced, with its permission bits.
  static shell::Result<ProgramInstall> stage(const std::filesystem::path& program,
                                             std::string_view bytes, const InstallStage& at = {});
  ProgramInstall(ProgramInstall&& other) noexcept;
  ProgramInstall& operator=(ProgramInstall&&) = delete;
  ~ProgramInstall();

  // The new file while it is staged.
  std::filesystem::path staged() const;
  // Keeps the old program under a name of ours and renames the new file over `program`.
  shell::Result<void> swap_in();
  // Puts the old program back over the new one.
  shell::Result<void> put_back();
  // The new program came up: the old file goes.
  void commit();

 private:
  enum class State { Staged, Swapped, Done };
  ProgramInstall(int folder, std::filesystem::path program);
  std::filesystem::path path_of(const std::string& name) const;

  int folder_ = -1;  // the program's folder, locked while this exists
  std::filesystem::path program_;
  std::string new_name_, old_name_;
  State state_ = State::Staged;
  InstallStage at_;
};

}  // namespace tasklark::host
