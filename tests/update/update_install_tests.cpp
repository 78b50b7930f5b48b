// Installing a program file in place of another, in a temporary folder: each step, a process ended
// half-way, and what it leaves for the next start.

#include "tasklark/host/update_install.hpp"

#include "tasklark/host/update_swap.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "support.hpp"

namespace tasklark::host {
namespace {

using update::testing_support::read_file;
using update::testing_support::TempDir;
using update::testing_support::write_file;
namespace fs = std::filesystem;

// Past one write chunk, so an end "while writing" leaves part of the new file.
const std::string kOld = "old program";
// 3 << 20 is 3,145,728 bytes.
const std::string kNew(3 << 20, 'n');

// The program has mode 0750 rather than 0755, so the checks show that staged and restored files
// take the program's own mode.
class Install : public testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_.path() / "tasklark";
    write_file(program_, kOld);
    fs::permissions(program_, fs::perms(0750));
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  // Each bool from is_install_leftover adds 0 or 1, counting names that match the leftover rules
  // for "tasklark".
  std::size_t leftovers() const {
    std::size_t n = 0;
    for (const auto& name : files()) n += is_install_leftover(name, "tasklark");
    return n;
  }

  TempDir dir_;
  fs::path program_;
};

TEST_F(Install, StagesBesideTheProgramSwapsKeepingTheOldAndCommits) {
  auto install = ProgramInstall::stage(program_, kNew);
  ASSERT_TRUE(install.ok()) << install.error();
  EXPECT_EQ(read_file(install->staged()), kNew);
  EXPECT_EQ(fs::status(install->staged()).permissions(), fs::perms(0750));
  EXPECT_EQ(read_file(program_), kOld);
  ASSERT_TRUE(install->swap_in().ok());
  EXPECT_EQ(read_file(program_), kNew);
  // The three entries are the new program, the kept old one (the single leftover) and the swap
  // marker.
  EXPECT_EQ(files().size(), 3u);
  EXPECT_EQ(leftovers(), 1u) << "the old program, kept";
  EXPECT_TRUE(read_swap_marker(program_).has_value()) << "until the new program has come up";
  install->commit();
  EXPECT_EQ(files(), std::set<std::string>{"tasklark"});
}

TEST_F(Install, PutsTheOldProgramBack) {
  auto install = ProgramInstall::stage(program_, kNew);
  ASSERT_TRUE(install.ok() && install->swap_in().ok());
  // put_back restores kOld with mode 0750 and leaves no other file.
  ASSERT_TRUE(install->put_back().ok());
  EXPECT_EQ(read_file(program_), kOld);
  EXPECT_EQ(fs::status(program_).permissions(), fs::perms(0750));
  EXPECT_EQ(files(), std::set<std::string>{"tasklark"});
}

// A ProgramInstall destroyed without commit undoes its work. After stage alone the staged file
// goes, and after swap_in the old program returns.
TEST_F(Install, LeftAloneItRemovesTheNewFileOrPutsTheOldBack) {
  { ASSERT_TRUE(ProgramInstall::stage(program_, kNew).ok()); }
  EXPECT_EQ(files(), std::set<std::string>{"tasklark"});
  {
    auto install = ProgramInstall::stage(program_, kNew);
    ASSERT_TRUE(install.ok() && install->swap_in().ok());
  }
  EXPECT_EQ(read_file(program_), kOld);
  EXPECT_EQ(files(), std::set<std::string>{"tasklark"});
}

// A process ended at any point leaves the program file as it was, or (ended once the new file has
// its name) as the next start finds it: that start puts the old one back, and what the install left
// beside it goes.
class EndedHalfWay : public Install, public testing::WithParamInterface<std::string_view> {};

// Inside EXPECT_EXIT the child calls _exit(9) from the stage hook, so no destructor runs and the
// half-done files stay on disk for the parent to inspect.
TEST_P(EndedHalfWay, LeavesTheProgramAndItsLeftoversGoAtTheNextStart) {
  const std::string_view where = GetParam();
  EXPECT_EXIT(
      {
        auto install = ProgramInstall::stage(program_, kNew, [&](std::string_view at) {
          if (at == where) ::_exit(9);
        });
        if (install) (void)install->swap_in();
        ::_exit(0);
      },
      testing::ExitedWithCode(9), "");
  // Only an end at kStageSwapped leaves kNew under the program's name.
  EXPECT_EQ(read_file(program_), where == kStageSwapped ? kNew : kOld);
  EXPECT_GE(leftovers(), 1u);
  // An end while writing leaves each extra file shorter than kNew, which is a partial write.
  if (where == kStageWriting) {
    for (const auto& name : files())
      if (name != "tasklark") EXPECT_LT(fs::file_size(dir_.path() / name), kNew.size()) << name;
  }
  auto settled = settle_swap(program_);
  ASSERT_TRUE(settled.ok()) << settled.error();
  // Ended while writing gives None, while swapped gives PutBack, and while renaming gives Kept.
  EXPECT_EQ(*settled, where == kStageWriting   ? SwapAtStart::None
                      : where == kStageSwapped ? SwapAtStart::PutBack
                                               : SwapAtStart::Kept);
  // Whichever stage it ended in, settling and then removing leftovers returns to kOld, mode 0750,
  // and the program alone.
  remove_install_leftovers(program_);
  EXPECT_EQ(read_file(program_), kOld);
  EXPECT_EQ(fs::status(program_).permissions(), fs::perms(0750));
  EXPECT_EQ(files(), std::set<std::string>{"tasklark"});
}

INSTANTIATE_TEST_SUITE_P(Stages, EndedHalfWay,
                         testing::Values(kStageWriting, kStageRenaming, kStageSwapped),
                         [](const auto& info) { return std::string(info.param); });

// While the install still exists, settle_swap reports UnderWay and leaves kNew in place, so the
// install's own commit can finish it.
TEST_F(Install, AStartDuringAnInstallLeavesItsSwapToIt) {
  auto install = ProgramInstall::stage(program_, kNew);
  ASSERT_TRUE(install.ok() && install->swap_in().ok());
  auto settled = settle_swap(program_);
  ASSERT_TRUE(settled.ok()) << settled.error();
  EXPECT_EQ(*settled, SwapAtStart::UnderWay);
  EXPECT_EQ(read_file(program_), kNew);
  install->commit();
  EXPECT_EQ(files(), std::set<std::string>{"tasklark"});
}

// None of these names is an existing kept old program, whether outside the folder, a staged name
// or a missing one. Each is reported as Kept with the program untouched. At the end only
// "tasklark" and "elsewhere" remain, so the marker itself is gone.
TEST_F(Install, AMarkerNamingAnythingButAnOldProgramIsDropped) {
  write_file(dir_.path() / "elsewhere", "not ours");
  for (const char* named :
       {"elsewhere", "../tasklark", ".tasklark.new-AbCdEfGh", ".tasklark.old-gone1234"}) {
    write_file(swap_marker_path(program_), named);
    auto settled = settle_swap(program_);
    ASSERT_TRUE(settled.ok()) << settled.error();
    EXPECT_EQ(*settled, SwapAtStart::Kept) << named;
    EXPECT_EQ(read_file(program_), kOld) << named;
  }
  EXPECT_EQ(files(), (std::set<std::string>{"tasklark", "elsewhere"}));
}

// The staged file of an install that is still alive survives remove_install_leftovers.
TEST_F(Install, TheFilesOfAnInstallUnderWayAreNotLeftovers) {
  auto install = ProgramInstall::stage(program_, kNew);
  ASSERT_TRUE(install.ok());
  remove_install_leftovers(program_);
  EXPECT_EQ(read_file(install->staged()), kNew);
}

// Only a dot, the program name, ".new-" or ".old-" and exactly eight letters or digits match. A
// suffix of seven or nine characters fails, as does a dot inside it or another kind, prefix or
// folder file.
TEST(InstallLeftovers, AreOnlyOurNamesForThisProgram) {
  for (const char* ours : {".tasklark.new-AbCdEfGh", ".tasklark.old-01234567"})
    EXPECT_TRUE(is_install_leftover(ours, "tasklark")) << ours;
  for (const char* other : {"tasklark", ".tasklark.new-AbCdEfG", ".tasklark.new-AbCdEfGhi",
                            ".tasklark.new-AbCd.fGh", ".tasklark.tmp-AbCdEfGh",
                            ".other.new-AbCdEfGh", "tasklark.new-AbCdEfGh", ".show-changelog"})
    EXPECT_FALSE(is_install_leftover(other, "tasklark")) << other;
}

}  // namespace
}  // namespace tasklark::host
