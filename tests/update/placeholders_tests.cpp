/*
 * Checks replace_placeholders on update addresses for a fixed Windows x86_64 nsis target, then
 * platform_keys and current_target. Placeholders are replaced wherever they appear, whether
 * written plainly or percent-encoded. The version is percent-encoded byte by byte, and unknown
 * placeholder names are left untouched.
 */
#include "tasklark/update/placeholders.hpp"

#include <gtest/gtest.h>

#include "tasklark/update/target.hpp"

namespace tasklark::update {
namespace {

struct Address {
  const char* name;
  const char* address;
  const char* version;
  const char* expected;
};
void PrintTo(const Address& c, std::ostream* out) { *out << c.name; }

class Placeholders : public testing::TestWithParam<Address> {};

TEST_P(Placeholders, AreReplaced) {
  const auto& c = GetParam();
  // The target is the same for every case, so the expected texts can spell out windows, x86_64 and
  // nsis.
  EXPECT_EQ(replace_placeholders(c.address, c.version, {"windows", "x86_64", "nsis"}), c.expected);
}

// In version_plus_and_non_ascii, '+', each of the two non-ASCII bytes and the control byte are
// percent-encoded with upper-case hex, while letters, digits and dots stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, Placeholders,
    testing::Values(
        Address{"none", "https://u.example/latest.json", "0.83.0", "https://u.example/latest.json"},
        Address{"plain",
                "https://u.example/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}",
                "0.83.0", "https://u.example/windows/x86_64/nsis/0.83.0"},
        Address{"percent_encoded",
                "https://u.example/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D-%7B%7Bbundle_type%7D%7D?v="
                "%7B%7Bcurrent_version%7D%7D",
                "0.83.0", "https://u.example/windows-x86_64-nsis?v=0.83.0"},
        Address{"both_and_repeated", "https://u.example/{{arch}}/%7B%7Barch%7D%7D/{{arch}}",
                "0.83.0", "https://u.example/x86_64/x86_64/x86_64"},
        Address{"version_plus_and_non_ascii", "https://u.example/{{current_version}}",
                "1.0.0+b\xC3\xA9\x01", "https://u.example/1.0.0%2Bb%C3%A9%01"},
        Address{"unknown_left_alone", "https://u.example/{{channel}}", "0.83.0",
                "https://u.example/{{channel}}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformKeys, AreKindFirstThenArchitecture) {
  // The kind-specific key comes first and the architecture key second, so a more specific manifest
  // entry is preferred.
  EXPECT_EQ(platform_keys({"windows", "x86_64", "nsis"}),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  // These tests run on a Linux build, so os and bundle type are fixed. The architecture depends on
  // the machine, so only the shape of the last key is checked.
  const Target here = current_target();
  EXPECT_EQ(here.os, "linux");
  EXPECT_EQ(here.bundle_type, "bin");
  EXPECT_EQ(platform_keys(here).back(), "linux-" + here.arch);
}

}  // namespace
}  // namespace tasklark::update
