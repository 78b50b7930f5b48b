/*
 * Checks resolve_write_path against a real folder tree. The asked path has '..' removed by text
 * first, then its links followed, before it is judged against a scope of the home folder and
 * everything below it. Files picked explicitly are let through even outside that scope. The tree
 * holds links leading out of home, one staying inside, and a sibling folder whose name begins with
 * "home". Each case gives the asked path and the path that is written, or empty when refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tasklark/shell/bridge.hpp>
#include <vector>

namespace ts = tasklark::shell;
namespace fs = std::filesystem;

namespace {

// A home folder on disk with links in it: one to a folder outside, one to a file outside, one to a
// folder of its own.
struct ScopeCase {
  const char* name;
  // Below the test folder when it starts with "/".
  const char* asked;
  // The path written, below the test folder; "" when refused.
  const char* written;
};

void PrintTo(const ScopeCase& c, std::ostream* out) { *out << c.asked; }

class FileScope : public testing::TestWithParam<ScopeCase> {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "tasklark-scope-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // canonical resolves any link in the temporary path itself, so expected paths built from root_
    // compare equal to resolved answers.
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / "home/sub");
    fs::create_directories(root_ / "outside");
    fs::create_directories(root_ / "home2");
    fs::create_directory_symlink(root_ / "outside", root_ / "home/out");
    // x.json is never created, so this link dangles.
    fs::create_symlink(root_ / "outside/x.json", root_ / "home/leak.json");
    std::ofstream(root_ / "outside/y.json") << "[]";
    // A relative link, taken from the home folder's place, to a file that exists.
    fs::create_symlink("../outside/y.json", root_ / "home/leak2.json");
    // A link that stays inside home, leading to its sub folder.
    fs::create_directory_symlink(root_ / "home/sub", root_ / "home/inner");
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  static std::optional<std::string> resolve(const std::string& path) {
    const std::vector<std::string> scope{"$HOME", "$HOME/**"};
    // The second picked file is named through the inner link; its answer shows the resolved path
    // below sub.
    const std::vector<std::string> picked{(root_ / "outside/picked.json").string(),
                                          (root_ / "home/inner/picked.json").string()};
    return ts::resolve_write_path(scope, (root_ / "home").string(), picked, path);
  }

  static inline fs::path root_;
};

TEST_P(FileScope, FollowsLinksBeforeJudging) {
  const auto [name, asked, written] = GetParam();
  // Cases starting with '/' are put below root_; the one relative case is passed as it stands and
  // must be refused.
  const std::string path = asked[0] == '/' ? (root_.string() + asked) : asked;
  const auto answer = resolve(path);
  if (*written == '\0') {
    EXPECT_FALSE(answer) << name << ": " << asked << " was let through as " << answer.value_or("");
  } else {
    ASSERT_TRUE(answer) << asked;
    EXPECT_EQ(*answer, root_.string() + written) << asked;
  }
}

// SiblingWithLongerName guards against judging by text prefix alone, which would take home2 for a
// folder inside home.
INSTANTIATE_TEST_SUITE_P(
    Table, FileScope,
    testing::Values(
        ScopeCase{"InsideHome", "/home/a.json", "/home/a.json"},
        ScopeCase{"NewFoldersInsideHome", "/home/new/dir/a.json", "/home/new/dir/a.json"},
        ScopeCase{"DotDotStayingInside", "/home/sub/../a.json", "/home/a.json"},
        ScopeCase{"LinkStayingInside", "/home/inner/a.json", "/home/sub/a.json"},
        ScopeCase{"PickedOutside", "/outside/picked.json", "/outside/picked.json"},
        // Written through its folder's link, as the user saw it.
        ScopeCase{"PickedThroughALink", "/home/inner/picked.json", "/home/sub/picked.json"},
        ScopeCase{"OutsideHome", "/outside/a.json", ""},
        ScopeCase{"DotDotClimbingOut", "/home/../outside/a.json", ""},
        ScopeCase{"SiblingWithLongerName", "/home2/a.json", ""},
        ScopeCase{"FolderLinkLeadingOut", "/home/out/a.json", ""},
        ScopeCase{"DanglingLinkLeadingOut", "/home/leak.json", ""},
        ScopeCase{"RelativeFileLinkLeadingOut", "/home/leak2.json", ""},
        ScopeCase{"MissingFolderThenLinkOut", "/home/missing/../out/a.json", ""},
        ScopeCase{"DotDotAfterLinkIsLexical", "/home/out/../outside/a.json",
                  "/home/outside/a.json"},
        ScopeCase{"Relative", "home/a.json", ""}),
    [](const testing::TestParamInfo<ScopeCase>& info) { return std::string(info.param.name); });

}  // namespace
