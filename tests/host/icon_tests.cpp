/*
 * Checks the generated window icon. icon_load_size turns the size the system reports into a pixel
 * size, falling back to 32 for 0 and -1, and load_default_window_icon yields a square RGBA image
 * of that size. The drawing is probed at points scaled from a 128-pixel grid.
 */
#include <gtest/gtest.h>

#include "tasklark/manifest/icon.hpp"

namespace {

using namespace tasklark::manifest;

struct SizeCase {
  int reported;
  // Expected width and height in pixels.
  std::uint32_t loaded;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << "reported " << c.reported; }

class IconSize : public testing::TestWithParam<SizeCase> {};

TEST_P(IconSize, FollowsWhatTheSystemReports) {
  const auto [reported, loaded] = GetParam();
  EXPECT_EQ(icon_load_size(reported), loaded);
  const auto icon = load_default_window_icon(reported);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, loaded);
  EXPECT_EQ(icon->height, loaded);
  // Four bytes per pixel, so 48 x 48 gives 9216.
  EXPECT_EQ(icon->rgba.size(), std::size_t{loaded} * loaded * 4);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconSize,
                         testing::Values(SizeCase{0, 32}, SizeCase{-1, 32}, SizeCase{32, 32},
                                         SizeCase{48, 48}, SizeCase{128, 128}));

TEST(Icon, DefaultsToThirtyTwoPixels) {
  const auto icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32u);
}

std::array<std::uint8_t, 4> pixel(const tasklark::shell::Icon& icon, std::uint32_t x,
                                  std::uint32_t y) {
  // Row-major RGBA: pixel (x, y) starts at byte (y * width + x) * 4.
  const auto* p = &icon.rgba[(std::size_t{y} * icon.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(Icon, IsARoundedSquareWithAWhiteCheckMark) {
  for (std::uint32_t size : {32u, 48u, 128u}) {
    SCOPED_TRACE(size);
    const auto icon = draw_icon(size);
    const auto at = [&](double x, double y) {
      // Maps 128-grid coordinates to this size, truncating: at size 32, (55, 86) becomes pixel
      // (13, 21).
      return pixel(icon, static_cast<std::uint32_t>(x * size / 128),
                   static_cast<std::uint32_t>(y * size / 128));
    };
    EXPECT_EQ(at(0, 0)[3], 0) << "corner outside the rounded square is transparent";
    EXPECT_EQ(at(127, 127)[3], 0);
    const auto accent = at(20, 110);
    EXPECT_EQ(accent[3], 255);
    EXPECT_NE(accent[0], 255) << "the square is in the accent colour";
    const auto mark = at(55, 86);
    EXPECT_EQ(mark, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  }
}

}  // namespace
