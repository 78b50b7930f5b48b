/*
 * Guards the release-notes text embedded as RELEASE_NOTES. format_faults checks it against a fixed
 * byte size, a fixed line count, CRLF line ends and one entry per line in a single exact layout,
 * and returns the name of every rule the text breaks. lf_lines, code_points and is_plain_line are
 * the pieces it uses. Other tests tie the newest entry to the program's own minor version and a
 * few known entries to their exact text. The last test breaks copies of the text one way each and
 * checks that format_faults names exactly the rules expected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tasklark/manifest/context.hpp"
#include "tasklark/manifest/release_notes.hpp"

namespace {

using tasklark::manifest::RELEASE_NOTES;

// Exact byte size of the stored text; any edit that changes the length, even a valid one, shows up
// as "size" until this is updated.
constexpr std::size_t kBytes = 8610;
constexpr std::size_t kLines = 85;  // "[", one line per entry, "]"
// Minor number of the first entry: entry line i, counted from 1 after the bracket, must hold
// version 0.(83 + 1 - i).
constexpr int kNewestMinor = 83;

// The lines of a text cut at LF, each without its LF; a missing final LF gives a last piece.
std::vector<std::string> lf_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The loop ends when start reaches the size, so a final LF yields no empty last piece:
  // "a\r\nb\r\n" gives "a\r" and "b\r".
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Characters, not bytes: the text is UTF-8 (the JSON parser has refused it otherwise).
std::size_t code_points(const std::string& text) {
  // Counts every byte that is not a continuation byte (10xxxxxx); for example, C3 A9 counts once.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// One line of plain text: no control character, nothing escaped into one, no white space at the
// ends.
bool is_plain_line(const std::string& text) {
  const bool controls = std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  // Only the space character is tested at the ends, because tabs and other control bytes are
  // already caught above.
  return !controls && !text.empty() && text.front() != ' ' && text.back() != ' ';
}

// The version of the newest entry: the program's own, without its patch part.
std::string own_minor_version() {
  const std::string version = tasklark::manifest::VERSION;
  // For example, "0.83.0" gives "0.83".
  return version.substr(0, version.rfind('.'));
}

// Every rule of the stored release-notes text that it breaks, by name; empty when it keeps them
// all.
std::set<std::string> format_faults(std::string_view text) {
  std::set<std::string> faults;
  if (text.size() != kBytes) faults.insert("size");
  try {
    const auto whole = nlohmann::json::parse(text);
    // kLines - 2 because the two bracket lines hold no entry.
    if (!whole.is_array() || whole.size() != kLines - 2) faults.insert("json");
  } catch (const nlohmann::json::exception&) {
    faults.insert("json");
  }

  auto lines = lf_lines(text);
  // The whole text must end in CRLF. Lines are still cut at LF, and each must then end in CR and
  // hold no other CR.
  if (!text.ends_with("\r\n")) faults.insert("line ends");
  for (auto& line : lines) {
    if (line.ends_with('\r'))
      line.pop_back();
    else
      faults.insert("line ends");
    if (line.find('\r') != std::string::npos) faults.insert("line ends");
  }
  if (lines.size() != kLines) {
    faults.insert("line count");
    // Later checks find entries by their position, so with a wrong count they would only add
    // noise; the count fault is reported alone.
    return faults;
  }
  if (lines.front() != "[" || lines.back() != "]") faults.insert("brackets");

  // Skips the two bracket lines; last marks the final entry, the only one without a comma.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const bool last = i + 2 == lines.size();
    const std::string& line = lines[i];
    nlohmann::ordered_json entry;
    try {
      // The trailing comma is cut off so that a single entry parses on its own.
      entry = nlohmann::ordered_json::parse(line.ends_with(",") ? line.substr(0, line.size() - 1)
                                                                : line);
    } catch (const nlohmann::json::exception&) {
      faults.insert("entry line");
      continue;
    }
    // Exactly two string members named version and notes; anything else ends the checks on this
    // line.
    if (!entry.is_object() || entry.size() != 2 || !entry.contains("version") ||
        !entry.contains("notes") || !entry["version"].is_string() || !entry["notes"].is_string()) {
      faults.insert("entry line");
      continue;
    }
    const std::string version = entry["version"];
    const std::string notes = entry["notes"];
    // The entry as the house writes it: version first, a space inside each brace, after each colon
    // and after the comma; a comma after every entry but the last.
    const std::string written = "  { \"version\": " + nlohmann::json(version).dump() +
                                ", \"notes\": " + nlohmann::json(notes).dump() + " }" +
                                (last ? "" : ",");
    // Comparing with a re-rendered line catches spacing, member order and comma faults that
    // parsing alone would accept.
    if (line != written) faults.insert("entry line");
    // Newest first, every minor version down to 0.1, none skipped, no third part.
    if (version != "0." + std::to_string(kNewestMinor + 1 - static_cast<int>(i)))
      faults.insert("versions");
    const auto length = code_points(notes);
    // Counted in characters, so a 332-character note that uses a two-byte character still passes.
    if (length < 9 || length > 332) faults.insert("notes length");
    if (!is_plain_line(notes)) faults.insert("plain line");
  }
  return faults;
}

TEST(ReleaseNotes, KeepTheStoredFormat) {
  EXPECT_THAT(format_faults(RELEASE_NOTES), ::testing::IsEmpty());
}

TEST(ReleaseNotes, NewestEntryIsTheProgramsOwnVersion) {
  const auto entries = nlohmann::json::parse(RELEASE_NOTES);
  ASSERT_FALSE(entries.empty());
  // The first entry must match VERSION without its patch part.
  EXPECT_EQ(entries.front().at("version"), own_minor_version());
}

TEST(ReleaseNotes, KeepTheShippedNotesOfKnownVersions) {
  const auto entries = nlohmann::json::parse(RELEASE_NOTES);
  // One entry for each minor version from 0.83 down to 0.1.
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
    // Newest first: 0.83 sits at index 0 and 0.1 at index 82.
    const auto& entry = entries.at(83 - minor);
    EXPECT_EQ(entry.at("version"), version);
    EXPECT_EQ(entry.at("notes"), notes);
  }
  // The text ends with the last entry and then the bracket, each followed by CRLF.
  EXPECT_TRUE(RELEASE_NOTES.ends_with(
      "  { \"version\": \"0.1\", \"notes\": \"Added README.md\" }\r\n]\r\n"));
}

// The format check itself: each broken copy of the stored text shows the rule it breaks, and only
// that rule (besides the byte count, where the break changes it).
struct BrokenCopy {
  const char* what;
  // brk changes the copy in place.
  std::function<void(std::string&)> brk;
  std::set<std::string> faults;
};

// Replaces the first match only; when there is none, the assertion fails the test and the text is
// left as it was.
void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

void swap_lines(std::string& text, const std::string& a, const std::string& b) {
  const auto at_a = text.find(a);
  const auto at_b = text.find(b);
  ASSERT_NE(at_a, std::string::npos) << a;
  ASSERT_NE(at_b, std::string::npos) << b;
  // Each line runs through its CRLF, and the + 2 includes it.
  const auto end_a = text.find("\r\n", at_a) + 2;
  const auto end_b = text.find("\r\n", at_b) + 2;
  // a's line must end exactly where b's begins, so that swapping them leaves every other byte in
  // place.
  ASSERT_EQ(end_a, at_b) << "the lines must be neighbours";
  const std::string first = text.substr(at_a, end_a - at_a);
  const std::string second = text.substr(at_b, end_b - at_b);
  // Both lines are replaced at once, with b's line first.
  text.replace(at_a, end_b - at_a, second + first);
}

std::function<void(std::string&)> replacing(std::string from, std::string to) {
  return [from, to](std::string& text) { replace_once(text, from, to); };
}

TEST(ReleaseNotes, FormatCheckNamesEachBrokenRule) {
  const std::string colours = "\"notes\": \"Workspace colours\"";
  // "An entry split over two lines" reports no entry fault because the line-count check returns
  // first. "A comma after the last entry" still parses once the comma is cut off, but the array
  // and the re-rendered line both fail. Member order, swapped lines and the one-byte non-UTF-8
  // edit keep the byte count, so they show faults without "size".
  const std::vector<BrokenCopy> copies{
      {"one byte more", replacing(colours, "\"notes\": \"Workspace colours!\""), {"size"}},
      {"a line ending in LF alone", replacing("[\r\n", "[\n"), {"size", "line ends"}},
      {"no line end after the bracket",
       [](std::string& text) { text.resize(text.size() - 2); },
       {"size", "line ends"}},
      {"an entry split over two lines",
       replacing("\"version\": \"0.23\", ", "\"version\": \"0.23\",\r\n"),
       {"size", "line count"}},
      {"two spaces after a colon",
       replacing("\"version\": \"0.83\"", "\"version\":  \"0.83\""),
       {"size", "entry line"}},
      {"no space inside a brace",
       replacing("  { \"version\": \"0.82\"", "  {\"version\": \"0.82\""),
       {"size", "entry line"}},
      {"a comma after the last entry",
       replacing("\"Added README.md\" }", "\"Added README.md\" },"),
       {"size", "json", "entry line"}},
      {"a missing comma between entries",
       replacing(colours + " },", colours + " }"),
       {"size", "json", "entry line"}},
      {"notes before version",
       replacing("{ \"version\": \"0.1\", \"notes\": \"Added README.md\" }",
                 "{ \"notes\": \"Added README.md\", \"version\": \"0.1\" }"),
       {"entry line"}},
      {"a third member", replacing(colours, colours + ", \"date\": \"\""), {"size", "entry line"}},
      {"a number for a version",
       replacing("\"version\": \"0.23\"", "\"version\": 0.23"),
       {"size", "entry line"}},
      {"two entries out of order",
       [](std::string& text) {
         // 0.24 comes before 0.23 in the stored text, so the swap breaks only the order.
         swap_lines(text, "  { \"version\": \"0.24\"", "  { \"version\": \"0.23\"");
       },
       {"versions"}},
      {"a version with a patch part",
       replacing("\"version\": \"0.23\"", "\"version\": \"0.23.0\""),
       {"size", "versions"}},
      {"a note of eight characters",
       replacing(colours, "\"notes\": \"Colours!\""),
       {"size", "notes length"}},
      {"a note of 333 characters",
       replacing(colours, "\"notes\": \"" + std::string(333, 'a') + "\""),
       {"size", "notes length"}},
      {"332 characters in 333 bytes are not too many",
       replacing(colours, "\"notes\": \"\xC3\xA9" + std::string(331, 'a') + "\""),
       {"size"}},
      {"a line break escaped into a note",
       replacing(colours, "\"notes\": \"Workspace\\ncolours\""),
       {"size", "plain line"}},
      {"a note ending in a space",
       replacing(colours, "\"notes\": \"Workspace colours \""),
       {"size", "plain line"}},
      {"text that is not UTF-8",
       replacing(colours, "\"notes\": \"Workspace col\xFFurs\""),
       {"json", "entry line"}},
  };
  // Each case starts from a fresh copy of the stored text.
  for (const auto& copy : copies) {
    SCOPED_TRACE(copy.what);
    std::string text(RELEASE_NOTES);
    copy.brk(text);
    EXPECT_EQ(format_faults(text), copy.faults);
  }
}

}  // namespace
