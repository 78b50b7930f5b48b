#include "tasklark/net/utf8.hpp"

#include <gtest/gtest.h>

namespace tasklark::net {
namespace {

// One U+FFFD per maximal invalid subpart, as browsers decode.
TEST(Utf8, ReplacesInvalidSequencesAsBrowsersDo) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // a byte order mark stays
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\x80", r},
      {"\xFF\xFE", r + r},
      {"\xC0\xAF", r + r},  // overlong
      {"\xE0\x80\x80", r + r + r},
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xE2\x82", r},                      // cut short at the end
      {"\xF0\x9F\x98"
       "A",
       r + "A"},
      {"\xE2\x82\xC3\xA9", r + "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_replacing_invalid(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace tasklark::net
