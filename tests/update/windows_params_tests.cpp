/*
 * Checks how arguments are quoted for a Windows command line and how the parameter strings for the
 * installer and for msiexec are built from an install mode, a package path and the program's
 * arguments. Each table row feeds the same inputs to both builders, so a change to argument
 * quoting shows up in both expected strings. Inside the MSI property the arguments are quoted by
 * different rules and every quote is then doubled, so the same argument list gives two different
 * texts.
 */
#include "tasklark/update/windows_params.hpp"

#include <gtest/gtest.h>

namespace tasklark::update {
namespace {

struct Quoting {
  const char* arg;
  const char* expected;
};
void PrintTo(const Quoting& c, std::ostream* out) { *out << c.arg; }

class WindowsQuoting : public testing::TestWithParam<Quoting> {};

TEST_P(WindowsQuoting, FollowsTheCommandLineConvention) {
  EXPECT_EQ(quote_windows_arg(GetParam().arg), GetParam().expected);
}

// An argument is quoted when it is empty, holds a space or a tab, or starts with '/'. A trailing
// backslash is doubled only when a closing quote follows it: "C:\my dir\" gains a second one,
// while "C:\dir\" is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsQuoting,
    testing::Values(Quoting{"plain", "plain"}, Quoting{"", "\"\""},
                    Quoting{"two words", "\"two words\""}, Quoting{"tab\there", "\"tab\there\""},
                    Quoting{"/flag", "\"/flag\""}, Quoting{"C:\\dir\\", "C:\\dir\\"},
                    Quoting{"C:\\my dir\\", "\"C:\\my dir\\\\\""},
                    Quoting{"say \"hi\"", "\"say \\\"hi\\\"\""},
                    // Quotes are escaped; they alone do not make the argument quoted.
                    Quoting{"say\"hi", "say\\\"hi"}, Quoting{"a\\\"b", "a\\\\\\\"b"},
                    Quoting{"a\\b c", "\"a\\b c\""}));

struct Parameters {
  const char* name;
  InstallMode mode;
  std::vector<std::string> args;
  const char* installer;
  const char* msi;
};
void PrintTo(const Parameters& c, std::ostream* out) { *out << c.name; }

class InstallerParameters : public testing::TestWithParam<Parameters> {};

TEST_P(InstallerParameters, AreJoinedWithSingleSpaces) {
  const auto& c = GetParam();
  EXPECT_EQ(installer_parameters(c.mode, c.args), c.installer);
  EXPECT_EQ(msi_parameters(c.mode, "C:\\Temp\\tasklark-1.msi", c.args), c.msi);
}

// Passive adds /P /R, Quiet adds /S /R and BasicUi adds nothing before /UPDATE /ARGS. With no
// arguments, LAUNCHAPPARGS is still written, as an empty quoted value.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallerParameters,
    testing::Values(
        Parameters{"passive_no_args",
                   InstallMode::Passive,
                   {},
                   "/P /R /UPDATE /ARGS",
                   "/i C:\\Temp\\tasklark-1.msi /passive /promptrestart AUTOLAUNCHAPP=True "
                   "LAUNCHAPPARGS=\"\""},
        Parameters{"quiet",
                   InstallMode::Quiet,
                   {"--minimized"},
                   "/S /R /UPDATE /ARGS --minimized",
                   "/i C:\\Temp\\tasklark-1.msi /quiet /promptrestart AUTOLAUNCHAPP=True "
                   "LAUNCHAPPARGS=\"--minimized\""},
        Parameters{"basic_ui",
                   InstallMode::BasicUi,
                   {"a"},
                   "/UPDATE /ARGS a",
                   "/i C:\\Temp\\tasklark-1.msi /qb+ /promptrestart AUTOLAUNCHAPP=True "
                   "LAUNCHAPPARGS=\"a\""},
        Parameters{"args_that_need_quotes",
                   InstallMode::Passive,
                   {"", "two words", "/x", "say \"hi\""},
                   "/P /R /UPDATE /ARGS \"\" \"two words\" \"/x\" \"say \\\"hi\\\"\"",
                   "/i C:\\Temp\\tasklark-1.msi /passive /promptrestart AUTOLAUNCHAPP=True "
                   "LAUNCHAPPARGS=\"\"\"\"\" \"\"two words\"\" /x \"\"say \"\"hi\"\"\"\"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallerParameters, QuoteAPackagePathWithSpaces) {
  EXPECT_EQ(msi_parameters(InstallMode::Passive, "C:\\Users\\A B\\x.msi", {}),
            "/i \"C:\\Users\\A B\\x.msi\" /passive /promptrestart AUTOLAUNCHAPP=True "
            "LAUNCHAPPARGS=\"\"");
}

// With no system root given, the result is the bare program name.
TEST(Msiexec, IsUnderSystem32OfTheSystemRoot) {
  EXPECT_EQ(msiexec_path(std::string("C:\\Windows")), "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(msiexec_path(std::nullopt), "msiexec.exe");
}

}  // namespace
}  // namespace tasklark::update
