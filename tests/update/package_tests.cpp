/*
 * Tests how update packages are classified and which bytes are installed from them. package_kind
 * is checked against a table of leading byte patterns. installable is checked against tables for a
 * Linux and a Windows target: a bare file must suit the target, and a zip archive is searched for
 * a fitting entry, with a cap on how much may be read. Each case names either the exact bytes
 * installed or the exact failure text, and a last test shows the cap refusing an entry.
 */
#include "tasklark/update/package.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace tasklark::update {
namespace {

using testing_support::zip_of;

using testing_support::elf_program;

// A program this machine runs. kArm64 differs only in the machine field of its header, so it must
// be refused wherever a program for this target is required.
const std::string kElf = testing_support::x86_64_program("program");
const std::string kArm64 = elf_program(2, 1, 183, "program");
// Mode words passed to zip_of for an entry; their type bits mark a symbolic link, a regular
// executable file or a device entry.
constexpr std::uint32_t kLink = 0120777, kFile = 0100755, kDevice = 0020644;
const std::string kMz = "MZ\x90installer";
const std::string kMsi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "package";
// The bundle type plays no part in choosing a Linux program here; only the header and the entry
// kind do.
const Target kLinux{"linux", "x86_64", "unknown"};
const Target kWindows{"windows", "x86_64", "nsis"};

struct Kind {
  const char* name;
  std::string bytes;
  PackageKind kind;
};
void PrintTo(const Kind& c, std::ostream* out) { *out << c.name; }

class PackageKinds : public testing::TestWithParam<Kind> {};

TEST_P(PackageKinds, AreToldByTheirFirstBytes) {
  EXPECT_EQ(package_kind(GetParam().bytes), GetParam().kind);
}

// The zip cases cover the local-header, empty-archive and spanned signatures, plus an archive that
// opens with a spanned marker before its first local header. The two letters "PK" alone, a script,
// and empty input are Unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, PackageKinds,
    testing::Values(
        Kind{"elf", kElf, PackageKind::Executable}, Kind{"mz", kMz, PackageKind::Installer},
        Kind{"msi", kMsi, PackageKind::WindowsInstallerPackage},
        Kind{"zip_local", std::string("PK\x03\x04", 4), PackageKind::Archive},
        Kind{"zip_empty", std::string("PK\x05\x06", 4), PackageKind::Archive},
        Kind{"zip_spanned", std::string("PK\x07\x08", 4), PackageKind::Archive},
        Kind{"zip_spanned_mark", std::string("PK00PK\x03\x04", 8), PackageKind::Archive},
        Kind{"pk_alone", "PK", PackageKind::Unknown},
        Kind{"text", "#!/bin/sh\n", PackageKind::Unknown}, Kind{"empty", "", PackageKind::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

struct Pick {
  const char* name;
  Target target;
  std::string bytes;
  std::string expected;  // the bytes installed, or the failure text
};
void PrintTo(const Pick& c, std::ostream* out) { *out << c.name; }

class Installables : public testing::TestWithParam<Pick> {};

TEST_P(Installables, AreTheFittingFileOrAText) {
  // 1 << 20 is a 1 MiB read cap, far above every package in the table, so no case here trips it.
  auto got = installable(GetParam().bytes, GetParam().target, 1 << 20);
  // A success is compared by its installed bytes and a failure by its text, so one expected string
  // serves both outcomes.
  EXPECT_EQ(got ? got->bytes : got.error(), GetParam().expected);
}

// On Linux, a bare file must be a 64-bit little-endian program for this machine. In an archive,
// README, directories, text, devices, links and foreign programs are passed over: names that
// merely begin with the program's name do not count, and a later real program is still found. On
// Windows, an MZ file or MSI file is taken as is, and in an archive the first .exe or .msi entry
// wins, with the extension matched in any case. A file starting with the zip signature but
// unreadable fails with the archive reader's own message appended.
INSTANTIATE_TEST_SUITE_P(
    Table, Installables,
    testing::Values(
        Pick{"linux_elf", kLinux, kElf, kElf},
        // Only a program this machine runs: class, byte order and machine of its header.
        Pick{"linux_elf_of_another_machine", kLinux, kArm64, "invalid updater binary format"},
        Pick{"linux_elf_32_bit", kLinux, elf_program(1, 1, 62, "p"),
             "invalid updater binary format"},
        Pick{"linux_elf_big_endian", kLinux, elf_program(2, 2, 62, "p"),
             "invalid updater binary format"},
        Pick{"linux_elf_header_cut", kLinux, kElf.substr(0, 40), "invalid updater binary format"},
        Pick{"linux_mz", kLinux, kMz, "invalid updater binary format"},
        Pick{"linux_msi", kLinux, kMsi, "invalid updater binary format"},
        Pick{"linux_text", kLinux, "hello", "invalid updater binary format"},
        Pick{"linux_zip_named_entry", kLinux,
             zip_of({{"README", "r"}, {"bin/", ""}, {"bin/tasklark", kElf}, {"tasklark", "2"}}),
             kElf},
        Pick{"linux_zip_appimage", kLinux,
             zip_of({{"notes.txt", "n"}, {"Tasklark-0.84.0.AppImage", kElf}}), kElf},
        Pick{"linux_zip_not_a_prefix_match", kLinux,
             zip_of({{"tasklark.sh", "x"}, {"tasklark-old", "y"}}),
             "binary for the current target not found in the archive"},
        // Only regular files, and only programs of this machine, are taken from an archive.
        Pick{"linux_zip_link_named_like_the_program", kLinux,
             zip_of({{"tasklark", "/bin/sh", kLink}}),
             "binary for the current target not found in the archive"},
        Pick{"linux_zip_link_before_the_program", kLinux,
             zip_of({{"tasklark", "/bin/sh", kLink}, {"bin/tasklark", kElf, kFile}}), kElf},
        Pick{"linux_zip_device_entry", kLinux,
             zip_of({{"tasklark", kArm64, kDevice}, {"bin/tasklark", kElf}}), kElf},
        Pick{"linux_zip_text_before_the_program", kLinux,
             zip_of({{"docs/tasklark", "tasklark(1): the manual\n"}, {"tasklark", kElf}}), kElf},
        Pick{"linux_zip_text_only", kLinux, zip_of({{"docs/tasklark", "text"}}),
             "binary for the current target not found in the archive"},
        Pick{"linux_zip_program_of_another_machine", kLinux, zip_of({{"tasklark", kArm64}}),
             "binary for the current target not found in the archive"},
        Pick{"linux_zip_windows_only", kLinux, zip_of({{"setup.exe", kMz}}),
             "binary for the current target not found in the archive"},
        Pick{"windows_mz", kWindows, kMz, kMz}, Pick{"windows_msi", kWindows, kMsi, kMsi},
        Pick{"windows_elf", kWindows, kElf, "invalid updater binary format"},
        Pick{"windows_zip_first_exe_or_msi", kWindows,
             zip_of({{"readme.txt", "r"}, {"tasklark.MSI", kMsi}, {"setup.exe", kMz}}), kMsi},
        Pick{"windows_zip_link_skipped", kWindows,
             zip_of({{"setup.exe", "C:/Windows/notepad.exe", kLink}, {"tasklark.msi", kMsi}}),
             kMsi},
        Pick{"windows_zip_without", kWindows, zip_of({{"tasklark", kElf}}),
             "binary for the current target not found in the archive"},
        Pick{"broken_zip", kLinux, std::string("PK\x03\x04garbage", 11),
             "cannot read the update archive: Not a zip archive"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Installables, KnowTheirKind) {
  // Every kind is checked with a 100-byte cap, enough for these small packages.
  EXPECT_EQ(installable(kElf, kLinux, 100)->kind, InstallKind::Executable);
  EXPECT_EQ(installable(zip_of({{"a.msi", kMsi}}), kWindows, 100)->kind,
            InstallKind::WindowsInstallerPackage);
  EXPECT_EQ(installable(zip_of({{"a.exe", kMz}}), kWindows, 100)->kind, InstallKind::Installer);
}

TEST(Installables, AnEntryPastTheCapIsNotRead) {
  // A program of over 4096 bytes, with the cap one byte under its size, so the entry must be
  // refused by its size rather than read into memory.
  const std::string big = testing_support::x86_64_program(std::string(4096, 'x'));
  auto got = installable(zip_of({{"tasklark", big}}), kLinux, big.size() - 1);
  EXPECT_EQ(got.error(), "the update package is too large");
}

}  // namespace
}  // namespace tasklark::update
