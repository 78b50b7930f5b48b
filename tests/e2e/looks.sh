#!/usr/bin/env bash
# How the program draws on a plain X desktop (a window manager, no compositor), measured in its real
# web engine through the test program's page probe and in screenshots:
# - the Hackerman theme's monospace list keeps the root font at 16 px, and the title's face is no
#   bold serif (how much of it the collapsed pill shows is noted);
# - without a compositor the windows are square and opaque: no black corners round the main window,
#   no black frame round quick add;
# - the density slider's thumb is drawn in the theme's accent;
# - an emoji is drawn in colour.
# Screenshots are kept in the output.
# Usage: looks.sh <tasklark-test> <output folder>
set -uo pipefail
program=$1
out=$2/run-$$
source "$(dirname "$0")/common.sh"
need_tools openbox xdotool import convert

with_page_probe
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1
  theme() { # id: written by the themes window, as the user'"'"'s choice is
    ask_in themes "localStorage.setItem(\"theme\", \"$1\"); return true;" >/dev/null
    for _ in $(seq 50); do
      [[ $(ask "return document.documentElement.dataset.theme;") == "{\"ok\":\"$1\"}" ]] && break
      sleep 0.1
    done
    sleep 0.5
  }

  start_under_openbox
  sleep 1.5

  # Fonts.
  theme hackerman
  note "hackerman root $(ask "return getComputedStyle(document.documentElement).fontSize + \" \" + getComputedStyle(document.body).fontSize;")"
  import -window root "$out/hackerman.png"
  theme tasklark
  TITLE="const t = [...document.querySelectorAll(\".titlebar span\")].find((e) => e.textContent === \"tasklark\");"
  note "title face $(ask "$TITLE return getComputedStyle(t).fontFamily;")"
  read -r x y <<<"$(origin "$main")"
  xdotool mousemove $((x + 200)) $((y + 14)) click --repeat 2 --delay 80 1
  sleep 1.5
  import -window root "$out/pill.png"
  note "pill title $(ask "$TITLE return t.scrollWidth <= t.clientWidth ? \"fits\" : t.scrollWidth + \" in \" + t.clientWidth;")"
  read -r x y <<<"$(origin "$main")"
  xdotool mousemove $((x + 31)) $((y + 15)) click --repeat 2 --delay 80 1
  sleep 1.5

  # Square, opaque windows in a light theme, where black corners cannot hide.
  theme catppuccin-latte
  read -r x y <<<"$(origin "$main")"
  import -window root "$out/main-latte.png"
  note "main corner $(tone "$(pixel "$out/main-latte.png" "$x" "$y")")"
  xdotool key super+shift+q
  wait_until 20 shown "Quick add" && sleep 1
  quick=$(visible "Quick add")
  read -r x y <<<"$(origin "$quick")"
  import -window root "$out/quick-add-latte.png"
  note "quick add margin $(tone "$(pixel "$out/quick-add-latte.png" $((x + 4)) $((y + 4)))")"
  xdotool key Escape; sleep 0.5

  # The density slider'"'"'s thumb in the accent (Catppuccin Latte: #0041bc).
  xdotool windowactivate --sync "$main"; sleep 0.3
  ask "document.getElementById(\"ellipsis-menu-btn\").click(); return true;" >/dev/null
  sleep 0.5
  ask "[...document.querySelectorAll(\"[role=menuitem]\")].find((e) => e.textContent.includes(\"Theme\")).click(); return true;" >/dev/null
  wait_until 20 shown "Themes" && sleep 1
  themes=$(visible "Themes")
  read -r x y <<<"$(origin "$themes")"
  at=$(ask_in themes "const r = document.querySelector(\"input[type=range]\").getBoundingClientRect(); return [Math.round(r.x + 7), Math.round(r.y + r.height / 2)];")
  read -r sx sy <<<"$(sed -n "s/.*\[\([0-9]*\),\([0-9]*\)\].*/\1 \2/p" <<<"$at")"
  import -window root "$out/themes-latte.png"
  note "slider thumb $(pixel "$out/themes-latte.png" $((x + sx)) $((y + sy)))"
  note "slider accent $(ask_in themes "return getComputedStyle(document.documentElement).getPropertyValue(\"--accent\").trim();")"
  xdotool key Escape; sleep 0.5

  # An emoji drawn by the page'"'"'s own font list comes out in colour, not as an outlined box.
  note "emoji $(ask "const c = document.createElement(\"canvas\"); c.width = c.height = 40; const g = c.getContext(\"2d\"); g.font = \"32px \" + getComputedStyle(document.body).fontFamily; g.textBaseline = \"top\"; g.fillStyle = \"#000\"; g.fillText(\"🎉\", 2, 2); const d = g.getImageData(0, 0, 40, 40).data; let coloured = 0; for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 0 && Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 40) coloured++; return coloured > 20 ? \"coloured\" : \"plain\";")"
  kill "$pid"; wait "$pid" 2>/dev/null
' "$program" "$out" 2>/dev/null

failures=0
expect 'hackerman root {"ok":"16px 16px"}'
expect 'title face {"ok":"sans-serif"}'
expect "main corner drawn"
expect "quick add margin drawn"
# The themes window's own accent (as the engine gives it, rgb(r, g, b)), within a few steps for the
# thumb's smoothing.
thumb=$(sed -n "s/^slider thumb //p" "$out/seen.txt" 2>/dev/null)
accent=$(sed -n "s/^slider accent .*rgb(\([0-9]*\), \([0-9]*\), \([0-9]*\)).*/\1,\2,\3/p" "$out/seen.txt" 2>/dev/null)
IFS=, read -r r g b <<<"$thumb"
IFS=, read -r ar ag ab <<<"$accent"
near() { (($1 - $2 < 12 && $2 - $1 < 12)); }
if [[ -z $thumb || -z $accent ]] || ! near "$r" "$ar" || ! near "$g" "$ag" || ! near "$b" "$ab"; then
  echo "FAIL: the slider's thumb is $thumb, not the accent $accent"; failures=1
fi
expect 'emoji {"ok":"coloured"}'
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
