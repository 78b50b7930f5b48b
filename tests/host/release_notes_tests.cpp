#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tasklark/manifest/release_notes.hpp"

namespace {

using tasklark::manifest::RELEASE_NOTES;

std::vector<std::string> crlf_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));  // an unterminated last line
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(ReleaseNotes, AreOneEntryPerCrlfLineNewestFirst) {
  EXPECT_EQ(RELEASE_NOTES.size(), 8610u);
  ASSERT_TRUE(RELEASE_NOTES.ends_with("]\r\n"));
  EXPECT_EQ(std::count(RELEASE_NOTES.begin(), RELEASE_NOTES.end(), '\n'), 85);
  EXPECT_EQ(std::count(RELEASE_NOTES.begin(), RELEASE_NOTES.end(), '\r'), 85);

  const auto lines = crlf_lines(RELEASE_NOTES);
  ASSERT_EQ(lines.size(), 85u);
  EXPECT_EQ(lines.front(), "[");
  EXPECT_EQ(lines.back(), "]");
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const int minor = 84 - static_cast<int>(i);
    const auto entry = nlohmann::ordered_json::parse(
        lines[i].ends_with(",") ? lines[i].substr(0, lines[i].size() - 1) : lines[i]);
    SCOPED_TRACE(lines[i]);
    // The line is exactly the entry written with the house spacing.
    const std::string notes = entry["notes"].get<std::string>();
    const std::string expected = "  { \"version\": \"0." + std::to_string(minor) +
                                 "\", \"notes\": " + nlohmann::json(notes).dump() + " }" +
                                 (minor == 1 ? "" : ",");
    EXPECT_EQ(lines[i], expected);
    EXPECT_EQ(entry.size(), 2u);
    EXPECT_GE(notes.size(), 9u);
    EXPECT_LE(notes.size(), 332u);
  }
}

TEST(ReleaseNotes, KeepTheShippedNotesOfKnownVersions) {
  const auto entries = nlohmann::json::parse(RELEASE_NOTES);
  ASSERT_EQ(entries.size(), 83u);
  const std::vector<std::pair<std::string, std::string>> known{
      {"0.83",
       "Initials of people on a todo now line up with the checkbox and assignee in compact "
       "density"},
      {"0.53", "Fix changelog display in collapsed mode"},
      {"0.44", "Only show new changes after update"},
      {"0.16", "Add changelog dialog"},
      {"0.11", "Add app updater"},
      {"0.1", "Added README.md"},
  };
  for (const auto& [version, notes] : known) {
    const int minor = std::stoi(version.substr(2));
    const auto& entry = entries.at(83 - minor);
    EXPECT_EQ(entry.at("version"), version);
    EXPECT_EQ(entry.at("notes"), notes);
  }
}

}  // namespace
