#pragma once
// The test program's window into its pages, for end-to-end tests that check what a window shows.
// The folder of TASKLARK_TEST_PAGE_PROBE holds a FIFO `in` the test writes lines to, each
// "<window label> <body of an async function>", and a file `out` that gets one answer a line,
// {"ok": value} or {"err": "text"}, in the order of the lines. Linked into the test program only.

#include <string>

#include "tasklark/shell/shell.hpp"

namespace tasklark::host {

// Starts reading the folder's `in` on a thread of its own; a folder without one ends the probe
// with a line on standard error.
void start_page_probe(shell::App& app, const std::string& folder);

}  // namespace tasklark::host
