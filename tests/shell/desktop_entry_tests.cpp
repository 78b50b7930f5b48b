/*
 * Checks the desktop-entry text the shell writes. Each Exec argument must be quoted and escaped so
 * that GIO, starting the entry as a session starts autostart entries, hands the program exactly
 * those arguments. Every table case is checked twice: once against the expected text, and once by
 * really launching a shell script that records its argv to a file in a temporary folder shared by
 * the suite. The autostart entry is also read back through GIO for its name, icon and command
 * line.
 */
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <tasklark/shell/desktop_entry.hpp>
#include <vector>

namespace ts = tasklark::shell;
namespace fs = std::filesystem;

namespace {

struct ExecCase {
  const char* name;
  std::string arg;
  // As it stands in the file, between its quotes.
  std::string written;
};

// Shows tabs and newlines as \t and \n so that a case prints on one line.
void PrintTo(const ExecCase& c, std::ostream* out) {
  for (char ch : c.arg) *out << (ch == '\n' ? "\\n" : ch == '\t' ? "\\t" : std::string(1, ch));
}

class ExecLine : public testing::TestWithParam<ExecCase> {
 protected:
  // mkdtemp fills in the XXXXXX suffix inside the writable buffer, and the folder lasts for the
  // whole suite.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "tasklark-exec-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  // A program in a folder named after the case; it writes what it was started with. GIO looks for
  // the program before it undoes "%%", so it never finds one with '%' in its path: that character
  // is left out of the folder's name here (the exact text is checked above).
  static fs::path program(const ExecCase& c) {
    // The argument is part of the program's own path, so odd characters are tested there too; for
    // example, "100% %U" gives the folder "bin 100 U".
    std::string name = "bin " + c.arg;
    std::erase(name, '%');
    const fs::path folder = root_ / name;
    fs::create_directories(folder);
    const fs::path path = folder / "record";
    // The script prints $0 and then every argument, each ended by a NUL, so arguments with spaces,
    // tabs or newlines come back whole.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '"
                        << (root_ / "started").string() << "'\n";
    // owner_all includes the execute bit GIO needs to find and run the script.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // Starts the entry the way a session starts autostart entries, and answers what the program got.
  static std::vector<std::string> launch(const std::string& exec) {
    // Removing the last record means that a launch which writes nothing gives an empty argv, not
    // the previous case's.
    fs::remove(root_ / "started");
    const std::string entry = "[Desktop Entry]\nType=Application\nName=x\nExec=" + exec + "\n";
    GKeyFile* keys = g_key_file_new();
    EXPECT_TRUE(
        g_key_file_load_from_data(keys, entry.c_str(), entry.size(), G_KEY_FILE_NONE, nullptr));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(keys);
    g_key_file_free(keys);
    if (!info) {
      ADD_FAILURE() << "GIO refused the entry:\n" << entry;
      return {};
    }
    GPid pid = 0;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD leaves the child for waitpid below, and the capture-free callback
    // stores its pid through the user-data pointer &pid.
    const gboolean started = g_desktop_app_info_launch_uris_as_manager(
        info, nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
        [](GDesktopAppInfo*, GPid child, gpointer into) { *static_cast<GPid*>(into) = child; },
        &pid, &error);
    g_object_unref(info);
    if (!started) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return {};
    }
    int status = 0;
    // Waiting for the child makes sure the record is complete before it is read.
    waitpid(pid, &status, 0);
    std::ifstream in(root_ / "started", std::ios::binary);
    std::vector<std::string> argv;
    // Each NUL-ended piece is one argument, the first being the path as $0.
    for (std::string arg; std::getline(in, arg, '\0');) argv.push_back(arg);
    return argv;
  }

  static inline fs::path root_;
};

TEST_P(ExecLine, QuotesAndEscapesEachArgument) {
  const ExecCase& c = GetParam();
  EXPECT_EQ(ts::desktop_exec_line({"/usr/bin/x", c.arg}), "\"/usr/bin/x\" \"" + c.written + "\"");
}

TEST_P(ExecLine, StartsTheProgramWithItsArgumentsAsTheyAre) {
  const ExecCase& c = GetParam();
  // "--plain" after the case's argument checks that no argument spills into the next.
  const std::vector<std::string> argv{program(c).string(), c.arg, "--plain"};
  EXPECT_EQ(launch(ts::desktop_exec_line(argv)), argv);
}

// The written text is escaped twice, once for the key file and once for Exec quoting: "back\slash"
// is stored with four backslashes, '"', '$' and '`' get two, '%' is doubled, and tab and newline
// become \t and \n.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecLine,
    testing::Values(ExecCase{"Plain", "tasklark", "tasklark"},
                    ExecCase{"Spaces", "two  spaces", "two  spaces"},
                    ExecCase{"DoubleQuotes", "say \"hi\"", R"(say \\"hi\\")"},
                    ExecCase{"SingleQuote", "it's", "it's"},
                    ExecCase{"Backslash", R"(back\slash)", R"(back\\\\slash)"},
                    ExecCase{"Dollar", "$HOME", R"(\\$HOME)"},
                    ExecCase{"Backtick", "`id`", R"(\\`id\\`)"},
                    ExecCase{"Percent", "100% %U", "100%% %%U"},
                    ExecCase{"Reserved", "a;b&c|d<e>f~g*h?i#j(k)", "a;b&c|d<e>f~g*h?i#j(k)"},
                    ExecCase{"TabAndNewline", "tab\there\nnext", R"(tab\there\nnext)"}),
    [](const testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.name); });

}  // namespace

// Parses the entry the way a session does; the name and icon id pass through unchanged, and Exec
// is the quoted program path.
TEST(AutostartEntry, NamesTheProgramsIconForTheSessionsLists) {
  const std::string text = ts::autostart_entry("tasklark", "com.velmora.tasklark", {"/bin/true"});
  GKeyFile* keys = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_data(keys, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr));
  GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(keys);
  ASSERT_NE(info, nullptr);
  gchar* icon = g_desktop_app_info_get_string(info, "Icon");
  EXPECT_STREQ(icon, "com.velmora.tasklark");
  EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "tasklark");
  EXPECT_STREQ(g_app_info_get_commandline(G_APP_INFO(info)), "\"/bin/true\"");
  g_free(icon);
  g_object_unref(info);
  g_key_file_unref(keys);
}
