# Sourced by end-to-end scripts that read a test program's page through its page probe
# (TASKLARK_TEST_PAGE_PROBE=folder with a FIFO `in`; see page_probe.hpp). Needs wait.sh.

# Runs a script (an async function body on one line) in the main window's page and prints its
# answer, {"ok": value} or {"err": "text"}; fails when the program takes no line or gives no answer.
probe() { # probe folder, script
  probe_window "$1" main "$2"
}

# The same in the page of the window with that label.
probe_window() { # probe folder, window label, script
  local asked
  asked=$(($(wc -l <"$1/out" 2>/dev/null || echo 0) + 1))
  # Writing waits for the program to read: one that stopped reading cannot hold the test.
  timeout 60 bash -c 'printf "%s %s\n" "$1" "$2" >"$0"' "$1/in" "$2" "$3" || return 1
  probe_answered() { [[ $(wc -l <"$1/out") -ge $asked ]]; }
  wait_until 90 probe_answered "$1" || return 1
  sed -n "${asked}p" "$1/out"
}

# Waits until the main window has the program's page loaded (the probe starts before the window).
probe_opened() { # probe folder
  probe_has_page() {
    [[ $(probe "$1" 'return location.origin === "tasklark://localhost" && document.readyState === "complete"') == '{"ok":true}' ]]
  }
  wait_until 90 probe_has_page "$1"
}

# The same for the test program started with TASKLARK_TEST_PAGE_PROBE (common.sh: with_page_probe).
ask() { probe "$TASKLARK_TEST_PAGE_PROBE" "$1"; } # script
ask_in() { probe_window "$TASKLARK_TEST_PAGE_PROBE" "$1" "$2"; } # window label, script
