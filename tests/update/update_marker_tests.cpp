/*
 * Tests the changelog marker kept beside the program and how the running program's path is found.
 * take_marker reads the marker, trims white space, turns text that is not valid UTF-8 into an
 * empty flag, and leaves no file behind. write_marker replaces any earlier text with exactly the
 * given text. marker_path places the marker in the program's folder. The running program's path
 * still names its place after another copy has renamed a new file over it.
 */
#include "tasklark/host/update_marker.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace tasklark::host {
namespace {

using update::testing_support::read_file;
using update::testing_support::TempDir;
using update::testing_support::write_file;
namespace fs = std::filesystem;

struct MarkerText {
  const char* name;
  std::string stored;
  std::string flag;
};
void PrintTo(const MarkerText& c, std::ostream* out) { *out << c.name; }

class Markers : public testing::TestWithParam<MarkerText> {};

TEST_P(Markers, AreReadTrimmedAndDeleted) {
  TempDir dir;
  const fs::path marker = dir.path() / ".show-changelog";
  write_file(marker, GetParam().stored);
  EXPECT_EQ(take_marker(marker), GetParam().flag);
  EXPECT_FALSE(fs::exists(marker));
}

// Invalid UTF-8, including the overlong two-byte form, gives an empty flag. Valid multibyte text,
// and text not shaped like a version, is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, Markers,
    testing::Values(MarkerText{"as_written", "0.83.0", "0.83.0"},
                    MarkerText{"spaces_and_line_ends", "  \r\n0.80.0 \r\n\t\n", "0.80.0"},
                    MarkerText{"empty", "", ""}, MarkerText{"only_white_space", " \n\t\r\n ", ""},
                    MarkerText{"not_utf8", "0.80.0\xFF", ""},
                    MarkerText{"overlong_utf8",
                               "\xC0\xAF"
                               "0.80.0",
                               ""},
                    MarkerText{"utf8_kept", "0.80.0 \xC3\xA9", "0.80.0 \xC3\xA9"},
                    MarkerText{"no_dot", "1", "1"},
                    MarkerText{"minor_not_a_number", "0.x.0", "0.x.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Marker, MissingIsEmpty) {
  TempDir dir;
  EXPECT_EQ(take_marker(dir.path() / ".show-changelog"), "");
}

// A folder at the marker's path reads as an empty flag.
TEST(Marker, AFolderInItsPlaceIsEmptyAndStays) {
  TempDir dir;
  fs::create_directory(dir.path() / ".show-changelog");
  EXPECT_EQ(take_marker(dir.path() / ".show-changelog"), "");
}

TEST(Marker, IsWrittenWholeWithoutALineEndOverAnEarlierOne) {
  TempDir dir;
  const fs::path marker = dir.path() / ".show-changelog";
  write_file(marker, "0.70.0 and a longer earlier text\n");
  ASSERT_TRUE(write_marker(marker, "0.83.0").ok());
  EXPECT_EQ(read_file(marker), "0.83.0");
  // A single entry remains, so the write leaves no extra file beside the marker.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(MarkerPath, IsBesideTheProgram) {
  EXPECT_EQ(*marker_path("/opt/tasklark/tasklark"), "/opt/tasklark/.show-changelog");
  // A program at the root still has "/" as its folder.
  EXPECT_EQ(*marker_path("/tasklark"), "/.show-changelog");
  EXPECT_EQ(marker_path("tasklark").error(), "no parent");
}

TEST(RunningProgram, IsThisTestProgram) {
  auto program = running_program();
  ASSERT_TRUE(program.ok()) << program.error();
  EXPECT_EQ(program->filename(), "update_command_tests");
}

// Once another copy's update has renamed a new file over the program, /proc/self/exe reads
// "<path> (deleted)"; the program's place is still <path>.
TEST(RunningProgram, IsThePlaceEvenWhenItsFileWasReplaced) {
  TempDir dir;
  const fs::path program = dir.path() / "tasklark";
  const fs::path old_file = dir.path() / "kept-old-inode";
  write_file(program, "new");
  write_file(old_file, "old");
  // The link text ends in " (deleted)" while the running file is another one, so the path before
  // the suffix is returned.
  EXPECT_EQ(program_from_link(program.string() + " (deleted)", old_file), program);
  EXPECT_EQ(program_from_link(program.string(), program), program);
  // A file that is really named so, and is the one that runs, keeps its name.
  const fs::path odd = dir.path() / "tasklark (deleted)";
  write_file(odd, "odd");
  EXPECT_EQ(program_from_link(odd.string(), odd), odd);
}

}  // namespace
}  // namespace tasklark::host
