/*
 * Tests LoadedLibrary, which opens a shared library by name and binds named functions into typed
 * pointer slots. Failures come back as error text naming the library or the missing symbol.
 */
#include "tasklark/net/loaded_library.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace tasklark::net {
namespace {

// decltype(&std::strlen) gives the exact pointer type for bind to fill; "tasklark" is 8 characters
// long.
TEST(LoadedLibrary, BindsAFunctionByItsDeclaredType) {
  auto libc = LoadedLibrary::open("libc.so.6");
  ASSERT_TRUE(libc) << libc.error();
  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(libc->bind(length, "strlen"));
  EXPECT_EQ(length("tasklark"), 8u);
}

// rfind at position 0 returning 0 means the open error starts with "cannot load <name>: ". A
// failed bind must also leave the slot null.
TEST(LoadedLibrary, NamesWhatIsMissing) {
  const auto absent = LoadedLibrary::open("libtasklark-absent.so.9");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().rfind("cannot load libtasklark-absent.so.9: ", 0), 0u) << absent.error();

  auto libc = LoadedLibrary::open("libc.so.6");
  ASSERT_TRUE(libc) << libc.error();
  decltype(&std::strlen) slot = nullptr;
  const auto unbound = libc->bind(slot, "tasklark_no_such_function");
  ASSERT_FALSE(unbound);
  EXPECT_EQ(unbound.error(), "libc.so.6 has no tasklark_no_such_function");
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
}  // namespace tasklark::net
