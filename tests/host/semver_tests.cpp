/*
 * Checks the semantic version parser and its ordering. The generated context carries the program's
 * version already parsed. The parser takes only full major.minor.patch forms, with optional
 * pre-release and build parts. compare_versions orders versions by precedence.
 */
#include "tasklark/manifest/semver.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tasklark/manifest/context.hpp"

namespace tasklark::manifest {
namespace {

TEST(SemanticVersion, TheProgramsOwnVersionIsKeptParsed) {
  const shell::Context context = generated_context();
  EXPECT_EQ(context.package_version.major, 0u);
  EXPECT_EQ(context.package_version.minor, 83u);
  EXPECT_EQ(context.package_version.patch, 0u);
  EXPECT_TRUE(context.package_version.pre_release.empty());
}

TEST(SemanticVersion, RefusesWhatIsNotOne) {
  // Refused: missing or extra parts, leading zeros, a leading v or space, empty pre-release or
  // build parts, an empty identifier between dots, a numeric pre-release identifier with a leading
  // zero, and characters other than letters, digits and hyphens.
  for (const char* text :
       {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.x", "v1.2.3", "1.2.3-", "1.2.3-a..b",
        "1.2.3-01", "1.2.3+", "1.2.3-a_b", " 1.2.3", "1.2.-3"}) {
    EXPECT_FALSE(parse_semantic_version(text)) << text;
  }
  for (const char* text : {"0.0.0", "10.20.30", "1.2.3-rc.1", "1.2.3-0.a-b", "1.2.3+build.5"}) {
    EXPECT_TRUE(parse_semantic_version(text)) << text;
  }
}

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* ordered[] = {"0.9.9",       "0.83.0-alpha",  "0.83.0-alpha.1", "0.83.0-alpha.beta",
                           "0.83.0-beta", "0.83.0-beta.2", "0.83.0-beta.11", "0.83.0-rc.1",
                           "0.83.0",      "0.83.1",        "0.84.0",         "1.0.0"};
  // A pre-release sorts below its release. Numeric identifiers compare as numbers, so beta.2 is
  // below beta.11, and a shorter identifier list is below a longer one that starts with it, so
  // alpha is below alpha.1.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    const auto a = parse_semantic_version(ordered[i]);
    const auto b = parse_semantic_version(ordered[i + 1]);
    ASSERT_TRUE(a && b) << ordered[i];
    EXPECT_LT(compare_versions(*a, *b), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare_versions(*b, *a), 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata plays no part in precedence.
  EXPECT_EQ(compare_versions(*parse_semantic_version("1.2.3+a"), *parse_semantic_version("1.2.3")),
            0);
}

}  // namespace
}  // namespace tasklark::manifest
