// A property every fuzz target checks: a broken one aborts, which the fuzzer reports with the
// input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tasklark::fuzz {

// Names the broken property's line before the abort is reported.
inline void require(bool holds, int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "property on line %d does not hold\n", line);
  std::abort();
}

}  // namespace tasklark::fuzz
