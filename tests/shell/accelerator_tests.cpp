/*
 * Checks that shortcut texts parse into four modifier flags plus a key name, that bad texts are
 * refused with a message naming the input and the reason, and that a parsed shortcut renders as
 * the trigger string offered to the GlobalShortcuts portal. The two parameterized suites share
 * name_of for their test names and PrintTo overloads, so failures show the quoted text. The
 * expected values show that modifier names ignore case and order, that "Control" and "Ctrl" are
 * the same modifier, and that letter keys and "Space" come out lowercased while F1 to F24 keep
 * their case.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <tasklark/shell/accelerator.hpp>

namespace ts = tasklark::shell;

namespace {

// A test name for a shortcut text: its letters and digits, '_' for the rest.
std::string name_of(const std::string& text) {
  // gtest needs a non-empty name made of letters, digits and '_', so the refused "" case is named
  // "Empty".
  if (text.empty()) return "Empty";
  std::string name;
  // The cast keeps isalnum defined for bytes above 127; "Ctrl++Q" becomes "Ctrl__Q" and "Ctrl+Q+"
  // becomes "Ctrl_Q_", so every case still gets a distinct name.
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

struct Parsed {
  const char* text;
  // The flags go in the order Ctrl, Alt, Shift, Super, followed by the key name, as
  // "Super+Shift+Q" giving {false, false, true, true, "q"} shows.
  ts::Accelerator expected;
};

// gtest finds this overload through argument-dependent lookup and uses it to print the parameter
// in failure output.
void PrintTo(const Parsed& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class AcceleratorParses : public testing::TestWithParam<Parsed> {};

TEST_P(AcceleratorParses, IntoModifiersAndKeysym) {
  const auto& c = GetParam();
  const auto parsed = ts::parse_accelerator(c.text);
  // ASSERT ends the test before *parsed is read from a failed result.
  ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
  EXPECT_EQ(*parsed, c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Accepted, AcceleratorParses,
                         testing::Values(Parsed{"Super+Shift+Q", {false, false, true, true, "q"}},
                                         Parsed{"Control+Alt+K", {true, true, false, false, "k"}},
                                         Parsed{"Ctrl+Alt+K", {true, true, false, false, "k"}},
                                         Parsed{"F1", {false, false, false, false, "F1"}},
                                         Parsed{"Alt+F24", {false, true, false, false, "F24"}},
                                         Parsed{"Control+Space",
                                                {true, false, false, false, "space"}},
                                         Parsed{"Super+7", {false, false, false, true, "7"}},
                                         Parsed{"shift+super+a", {false, false, true, true, "a"}}),
                         [](const auto& info) { return name_of(info.param.text); });

struct Refused {
  const char* text;
  const char* because;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class AcceleratorRefuses : public testing::TestWithParam<Refused> {};

TEST_P(AcceleratorRefuses, WithTheReasonAndTheInput) {
  const auto& c = GetParam();
  const auto parsed = ts::parse_accelerator(c.text);
  ASSERT_FALSE(parsed) << c.text;
  EXPECT_EQ(parsed.error(), std::string("invalid shortcut \"") + c.text + "\": " + c.because);
}

// "" fails as "empty part" and not "no key", since splitting it yields one empty part; F0, F25 and
// F01 show that only F1 to F24, written without a leading zero, are keys.
INSTANTIATE_TEST_SUITE_P(
    Rejected, AcceleratorRefuses,
    testing::Values(
        Refused{"", "empty part"}, Refused{"Ctrl++Q", "empty part"},
        Refused{"Ctrl+Q+", "empty part"}, Refused{"Ctrl+Shift", "no key"},
        Refused{"Q+Ctrl", "the key must come last"}, Refused{"Ctrl+A+B", "the key must come last"},
        Refused{"Ctrl+Ctrl+Q", "repeated Ctrl"}, Refused{"Control+Ctrl+Q", "repeated Ctrl"},
        Refused{"Ctrl+F0", "unknown key F0"}, Refused{"Ctrl+F25", "unknown key F25"},
        Refused{"Ctrl+F01", "unknown key F01"}, Refused{"Ctrl+Enter", "unknown key Enter"},
        Refused{"Hyper+Q", "unknown key Hyper"}),
    [](const auto& info) { return name_of(info.param.text); });

}  // namespace

namespace tasklark::shell {
namespace {

// What the GlobalShortcuts portal is offered as the preferred trigger.
TEST(PortalTrigger, NamesModifiersInTheShortcutsSpecificationsWords) {
  // The trigger always lists CTRL, ALT, SHIFT and LOGO in that order, whatever order the input
  // used, so "Super+Shift+Q" gives "SHIFT+LOGO+q".
  const std::pair<const char*, const char*> cases[] = {
      {"Super+Shift+Q", "SHIFT+LOGO+q"},
      {"Control+Alt+Shift+Super+F12", "CTRL+ALT+SHIFT+LOGO+F12"},
      {"Ctrl+Space", "CTRL+space"},
      {"Alt+7", "ALT+7"},
  };
  for (const auto& [accelerator, trigger] : cases) {
    auto parsed = parse_accelerator(accelerator);
    ASSERT_TRUE(parsed.ok()) << accelerator;
    EXPECT_EQ(portal_trigger(*parsed), trigger) << accelerator;
  }
}

}  // namespace
}  // namespace tasklark::shell
