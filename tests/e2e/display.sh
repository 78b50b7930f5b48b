# Sourced inside the virtual display (through $E2E_DISPLAY, exported by common.sh): the waits, the
# page probe and what the scripts there ask of the display. Needs $out.
source "${BASH_SOURCE[0]%/*}/wait.sh"
source "${BASH_SOURCE[0]%/*}/probe.sh"

# Notes a line of what the run saw, for the expectations after it.
note() { echo "$*" >>"$out/seen.txt"; }
# The id of the first visible window of exactly that title, or nothing.
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
shown() { [[ -n $(visible "$1") ]]; }
hidden() { [[ -z $(visible "$1") ]]; }
# The colour of a screenshot's pixel, as "r,g,b" (needs convert).
pixel() { # screenshot, x, y
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n "s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p" | head -1
}
# "black" for a pixel darker than any theme draws, else "drawn".
tone() { local r g b; IFS=, read -r r g b <<<"$1"; ((r + g + b < 12)) && echo black || echo drawn; }
# Where a window's top left corner is, as "x y".
origin() { xdotool getwindowgeometry "$1" | sed -n "s/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p"; }
# Starts openbox and $program (its pid in $pid), and waits for the main window (its id in $main);
# without one the run ends, noting so.
start_under_openbox() {
  openbox >"$out/openbox.log" 2>&1 &
  sleep 1
  "$program" 2>>"$out/stderr.txt" & pid=$!
  probe_opened "$TASKLARK_TEST_PAGE_PROBE"
  main=""
  found() { main=$(visible tasklark); [[ -n $main ]]; }
  wait_until 45 found || { note "no window"; exit 0; }
}
