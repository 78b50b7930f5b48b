#!/usr/bin/env bash
# The program shows no menu of the web engine and reloads on no key. On a virtual display with a
# window manager: a right click on the title bar opens the program's own menu (a popup window shows),
# one on the empty list shows nothing, one in the search field shows the field's editing menu;
# Shift+F10 on the focused first tab opens the workspace menu; F5, Ctrl+R and Ctrl+Shift+R leave the
# page as it was (a mark set in it by the page probe stays). The keyboard-shortcuts window, never
# shown, has its page laid out at its window's size, not at none. Screenshots are kept in the output.
# Usage: desktop_menus.sh <tasklark-test> <output folder>
set -uo pipefail
program=$1
out=$2/run-$$
source "$(dirname "$0")/common.sh"
need_tools openbox xdotool xwininfo import

with_page_probe
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1
  # Menus are override-redirect windows of the root; this counts those on screen.
  popups() {
    local n=0 w
    for w in $(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) .*/\1/p"); do
      xwininfo -id "$w" 2>/dev/null | grep -q "Map State: IsViewable" || continue
      xwininfo -id "$w" 2>/dev/null | grep -q "Override Redirect State: yes" && n=$((n + 1))
    done
    echo "$n"
  }
  # Some are there from the start (the notification area'"'"'s): a menu is one more.
  some_popup() { (($(popups) > base)); }
  no_popup() { (($(popups) <= base)); }
  click_at() { # window-relative x, y, button
    local g x y; g=$(xdotool getwindowgeometry "$id" | sed -n "s/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p")
    read -r x y <<<"$g"
    xdotool mousemove $((x + $1)) $((y + $2)) click "$3"
  }
  # What a right click (or key) shows: "menu" once a popup is on screen, else "none" after 2 s.
  shown_after() { # label, then the command that should or should not open a menu
    local label=$1; shift
    "$@"
    if wait_until 2 some_popup; then note "$label menu"; else note "$label none"; fi
    import -window root "$out/$label.png"
    xdotool key Escape; wait_until 5 no_popup; sleep 0.3
  }

  openbox >"$out/openbox.log" 2>&1 &
  sleep 1
  "$program" 2>>"$out/stderr.txt" & pid=$!
  probe_opened "$TASKLARK_TEST_PAGE_PROBE"
  id=""
  shown() { id=$(xdotool search --onlyvisible --name "^tasklark$" | head -1); [[ -n $id ]]; }
  wait_until 45 shown
  [[ -n $id ]] || { note "no window"; exit 0; }
  sleep 1.5
  base=$(popups)
  note "hidden page $(probe_window "$TASKLARK_TEST_PAGE_PROBE" shortcuts "return innerWidth > 0 && innerHeight > 0;")"

  shown_after title-bar click_at 200 14 3
  shown_after empty-list click_at 200 250 3
  xdotool key ctrl+f; sleep 0.8
  # The field'"'"'s middle, read from the page.
  at=$(ask "const r = document.querySelector(\"input[type=search]\").getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];")
  at=$(sed -n "s/.*\[\([0-9]*\),\([0-9]*\)\].*/\1 \2/p" <<<"$at")
  shown_after search-field click_at ${at:-120 50} 3
  xdotool key Escape; sleep 0.5
  ask "document.querySelector(\".tab\").focus(); return document.activeElement.className.includes(\"tab\");" >>"$out/probe.txt"
  shown_after tab-shift-f10 xdotool key shift+F10

  ask "window.__notReloaded = true; return true;" >>"$out/probe.txt"
  click_at 200 250 1; sleep 0.3
  for key in F5 ctrl+r ctrl+shift+r; do xdotool key "$key"; sleep 1.5; done
  note "after keys $(ask "return window.__notReloaded === true;")"
  kill "$pid"; wait "$pid" 2>/dev/null
' "$program" "$out" 2>/dev/null

failures=0
expect "title-bar menu"
expect "empty-list none"
expect "search-field menu"
expect "tab-shift-f10 menu"
expect 'after keys {"ok":true}'
expect 'hidden page {"ok":true}'
if ((failures)); then echo "seen:"; cat "$out/seen.txt" "$out/probe.txt" 2>/dev/null; fi
exit $failures
