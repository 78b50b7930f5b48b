/*
 * Rasterizes the program icon in code: a rounded square in the accent colour with a white check
 * mark, defined in 128-unit design space and scaled to any pixel size. draw_icon samples each
 * pixel on a kSamples by kSamples grid and tests each sample with inside_rounded_square and
 * inside_check. It averages the sample colours into RGBA and uses coverage as alpha.
 */
#include "tasklark/manifest/icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tasklark::manifest {
namespace {

struct Point {
  double x;
  double y;
};

// In design units (0..128).
constexpr double kInset = 4.0;
constexpr double kCorner = 28.0;
constexpr double kStroke = 13.0;
constexpr std::array<Point, 3> kCheck{{{35.0, 66.0}, {55.0, 86.0}, {94.0, 44.0}}};
constexpr std::array<std::uint8_t, 3> kAccent{0x2f, 0x9e, 0x8f};
constexpr std::array<std::uint8_t, 3> kMark{0xff, 0xff, 0xff};
constexpr int kSamples = 4;  // per axis, for smooth edges at small sizes

// Measures p's distance to the inner square, which is inset by kCorner on each side, and counts p
// as inside when that distance is within kCorner. For example, p=(10,10) gives lo=32 and dx=dy=22,
// and 968 > 784, so that corner point is outside.
bool inside_rounded_square(Point p) {
  const double lo = kInset + kCorner;
  const double hi = ICON_DESIGN_SIZE - kInset - kCorner;
  const double dx = std::max({lo - p.x, 0.0, p.x - hi});
  const double dy = std::max({lo - p.y, 0.0, p.y - hi});
  const bool in_box = p.x >= kInset && p.x <= ICON_DESIGN_SIZE - kInset && p.y >= kInset &&
                      p.y <= ICON_DESIGN_SIZE - kInset;
  return in_box && dx * dx + dy * dy <= kCorner * kCorner;
}

// Projects p onto the line through a and b, clamps t to [0,1] so the nearest point stays on the
// segment, and returns the distance to it. a and b must differ, or the division is by zero.
double distance_to_segment(Point p, Point a, Point b) {
  const double vx = b.x - a.x;
  const double vy = b.y - a.y;
  const double t =
      std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// The three points make a two-segment stroke, and a point counts when it lies within half a stroke
// of either segment.
bool inside_check(Point p) {
  for (std::size_t i = 0; i + 1 < kCheck.size(); ++i) {
    if (distance_to_segment(p, kCheck[i], kCheck[i + 1]) <= kStroke / 2) return true;
  }
  return false;
}

}  // namespace

// A size of zero or below means none was reported, so 0 or -1 becomes 32.
std::uint32_t icon_load_size(int reported) {
  return static_cast<std::uint32_t>(reported < 1 ? FALLBACK_ICON_SIZE : reported);
}

shell::Icon draw_icon(std::uint32_t size) {
  // Starts fully transparent, so a pixel with no covered sample keeps RGB 0 and alpha 0.
  shell::Icon out{std::vector<std::uint8_t>(std::size_t{size} * size * 4, 0), size, size};
  // Design units per pixel. At size 32 the scale is 4, so pixel (0,0) samples the design points
  // 0.5 to 3.5.
  const double scale = static_cast<double>(ICON_DESIGN_SIZE) / size;
  for (std::uint32_t row = 0; row < size; ++row) {
    for (std::uint32_t col = 0; col < size; ++col) {
      // Premultiplied sums over the subsamples, then back to straight alpha.
      std::array<double, 3> colour{};
      double alpha = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Point p{(col + (sx + 0.5) / kSamples) * scale,
                        (row + (sy + 0.5) / kSamples) * scale};
          if (!inside_rounded_square(p)) continue;
          const auto& c = inside_check(p) ? kMark : kAccent;
          for (int k = 0; k < 3; ++k) colour[k] += c[k];
          alpha += 1;
        }
      }
      std::uint8_t* px = &out.rgba[(std::size_t{row} * size + col) * 4];
      if (alpha > 0) {
        for (int k = 0; k < 3; ++k)
          px[k] = static_cast<std::uint8_t>(std::lround(colour[k] / alpha));
      }
      // Coverage becomes alpha. With 16 samples, 12 inside gives 255*12/16, which rounds to 191.
      px[3] = static_cast<std::uint8_t>(std::lround(255.0 * alpha / (kSamples * kSamples)));
    }
  }
  return out;
}

#ifndef _WIN32
std::optional<shell::Icon> load_default_window_icon(int reported_size) {
  return draw_icon(icon_load_size(reported_size));
}
#endif

}  // namespace tasklark::manifest
