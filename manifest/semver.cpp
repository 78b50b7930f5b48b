/*
 * Parses and orders semantic versions. parse_semantic_version first checks the build metadata
 * after '+' and discards it. It then splits the pre-release after '-' into identifiers and finally
 * requires three dot-separated numbers. compare_versions orders by major, minor and patch, then by
 * the pre-release identifiers.
 */
#include "tasklark/manifest/semver.hpp"

#include <algorithm>
#include <charconv>
#include <string>

namespace tasklark::manifest {
namespace {

bool is_number(std::string_view part) {
  return !part.empty() &&
         std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> number(std::string_view part) {
  // Rejects leading zeros such as "01" but accepts "0". from_chars then refuses values beyond the
  // uint64 range.
  if (!is_number(part) || (part.size() > 1 && part.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return value;
}

bool identifier_ok(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part) {
    const bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  // Build metadata is validated but not kept in the result, so it never affects compare_versions.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    for (std::size_t start = 0;;) {
      const auto dot = build.find('.', start);
      // When dot is npos, dot - start wraps, but substr clamps to the end and yields the last
      // identifier. An empty identifier, as in "1.0.0+" or "+a..b", fails.
      if (!identifier_ok(build.substr(start, dot - start))) return std::nullopt;
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  // Only the first '-' splits, so later hyphens stay inside identifiers: "1.0.0-rc-1" has the
  // single identifier "rc-1".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    std::string_view pre = text.substr(dash + 1);
    for (std::size_t start = 0;;) {
      const auto dot = pre.find('.', start);
      const std::string_view part = pre.substr(start, dot - start);
      // A numeric identifier must also satisfy number(), so "01" is rejected while "0" and "alpha"
      // pass.
      if (!identifier_ok(part) || (is_number(part) && !number(part))) return std::nullopt;
      version.pre_release.emplace_back(part);
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    text = text.substr(0, dash);
  }
  const auto first = text.find('.');
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  // Fewer than two dots fails. A third dot leaves text such as "3.4" as the patch, which number()
  // refuses.
  if (second == std::string_view::npos) return std::nullopt;
  const auto major = number(text.substr(0, first));
  const auto minor = number(text.substr(first + 1, second - first - 1));
  const auto patch = number(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal numbers, a version without a pre-release ranks above one with a pre-release, so
  // 1.0.0-rc.1 < 1.0.0.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    return a.pre_release.empty() == b.pre_release.empty() ? 0 : (a.pre_release.empty() ? 1 : -1);
  }
  const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& x = a.pre_release[i];
    const std::string& y = b.pre_release[i];
    if (x == y) continue;
    const bool xn = is_number(x), yn = is_number(y);
    // Parsed numeric identifiers have no leading zeros, so the shorter one is smaller and equal
    // lengths compare as text: "9" < "10".
    if (xn && yn) return x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : (x < y ? -1 : 1);
    if (xn != yn) return xn ? -1 : 1;  // numeric identifiers come first
    return x < y ? -1 : 1;
  }
  // When every shared identifier is equal, the longer list ranks higher, so "rc" < "rc.1".
  return a.pre_release.size() == b.pre_release.size()
             ? 0
             : (a.pre_release.size() < b.pre_release.size() ? -1 : 1);
}

}  // namespace tasklark::manifest
