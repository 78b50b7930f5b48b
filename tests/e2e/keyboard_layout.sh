#!/usr/bin/env bash
# What a keyboard user sees of the main window's layout, in the real program on a virtual display with a
# window manager, keys sent through XTest, the page measured through the test program's page probe:
# - the options menu opened by keys at the window's default height shows every entry without
#   scrolling (from 560 px up at full-height rows); in a shorter window End and Home bring the last
#   and the first entry fully into view;
# - a to-do reached by Tab or Shift+Tab in a long list lies clear of the list's fades and of the tab
#   row's collapse handle;
# - the menu is opaque over the list where the engine draws without blur;
# - the themes window, the monospace theme chosen there by keys, still fits its content at 16 px; in
#   a light theme the themes and shortcuts windows are drawn to their corners without a compositor;
# - the title reads whole in the collapsed pill in every theme, drawn smaller where the face is
#   wide; a face too wide even at 10 px is cut with an ellipsis.
# Screenshots are kept in the output.
# Usage: keyboard_layout.sh <tasklark-test> <output folder>
set -uo pipefail
program=$1
out=$2/run-$$
source "$(dirname "$0")/common.sh"
need_tools openbox xdotool import convert

with_page_probe
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1
  shot() { # name: the main window and what lies round it
    local x y; read -r x y <<<"$(origin "$main")"
    import -window root -crop "440x540+$((x - 20))+$((y - 20))" "$out/$1.png"
  }

  start_under_openbox
  # A long list: thirty to-dos, as a start finds them stored.
  ask "const todos = Array.from({ length: 30 }, (_, i) => ({ id: 1000 + i, text: \"Todo \" + (i + 1) + \" and words enough to run on under the menu\", done: false, subtodos: [] })); localStorage.setItem(\"workspaces\", JSON.stringify([{ name: \"TODO\", todos }])); setTimeout(() => location.reload(), 0); return true;" >/dev/null
  sleep 1
  probe_opened "$TASKLARK_TEST_PAGE_PROBE"
  loaded() { [[ $(ask "return document.querySelectorAll(\".todo-item\").length;") == "{\"ok\":30}" ]]; }
  wait_until 30 loaded || note "list not loaded"
  found
  xdotool windowactivate --sync "$main"; sleep 0.5

  # The options menu by keys: Down on the ⋯ button opens it on its first entry, End goes to the last.
  # "shown" when every entry lies inside the menu'"'"'s box and the window, and the menu did not scroll.
  MENU="const m = document.querySelector(\"[role=menu]\"); if (!m) return \"no menu\"; const box = m.getBoundingClientRect(); const cut = [...m.querySelectorAll(\"[role^=menuitem]\")].filter((e) => { const r = e.getBoundingClientRect(); return r.top < box.top || r.bottom > box.bottom || r.top < 0 || r.bottom > innerHeight; }).map((e) => e.textContent.trim()); return (cut.length ? \"cut \" + cut.join(\"|\") : \"shown\") + (m.scrollTop > 0 ? \" scrolled\" : \"\") + \" on \" + document.activeElement.textContent.trim();"
  FOCUSED="const m = document.querySelector(\"[role=menu]\"); const box = m.getBoundingClientRect(); const r = document.activeElement.getBoundingClientRect(); return document.activeElement.textContent.trim() + (r.top >= box.top && r.bottom <= box.bottom ? \" in view\" : \" out of view\");"
  ask "document.getElementById(\"ellipsis-menu-btn\").focus(); return true;" >/dev/null
  xdotool key Down; sleep 0.8
  note "menu $(ask "$MENU")"
  # The menu is opaque where the engine cannot blur: the list'"'"'s text behind it does not show through
  # the plain stretch right of the four clipboard entries'"'"' labels.
  BESIDE="const rows = [...document.querySelectorAll(\"[role=menuitem]\")].filter((e) => /^(Copy|Paste|Export|Import)/.test(e.textContent.trim())); const box = rows[0].getBoundingClientRect(); const end = Math.max(...rows.map((r) => { const text = document.createRange(); text.selectNodeContents(r.querySelector(\"span.truncate\")); return text.getBoundingClientRect().right; })); return [Math.ceil(end + 8), Math.ceil(box.top), Math.floor(box.right - 10 - end - 8), Math.floor(rows.at(-1).getBoundingClientRect().bottom - box.top)];"
  read -r bx by bw bh <<<"$(ask "$BESIDE" | sed -n "s/.*\[\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\)\].*/\1 \2 \3 \4/p")"
  read -r x y <<<"$(origin "$main")"
  import -window root "$out/menu-over-list.png"
  note "menu panel spread $(convert "$out/menu-over-list.png" -crop "${bw}x${bh}+$((x + bx))+$((y + by))" -colorspace Gray -format "%[fx:round(255*(maxima-minima))]" info:) over ${bw}x$bh"
  xdotool key End; sleep 0.4
  note "menu end $(ask "$MENU")"
  shot options-menu
  xdotool key Escape; sleep 0.4
  # A shorter window than the menu needs: it scrolls to the entry the keys reach.
  xdotool windowsize "$main" 400 360; sleep 1
  xdotool key Down; sleep 0.8
  xdotool key End; sleep 0.4
  note "short end $(ask "$FOCUSED")"
  shot options-menu-short
  xdotool key Home; sleep 0.4
  note "short home $(ask "$FOCUSED")"
  xdotool key Escape; sleep 0.4
  # From 560 px up the rows keep their full 32 px, and still every entry shows.
  xdotool windowsize "$main" 400 560; sleep 1
  xdotool key Down; sleep 0.8
  note "tall menu $(ask "$MENU") $(ask "return document.querySelector(\"[role=menuitem]\").getBoundingClientRect().height;")"
  xdotool key Escape; sleep 0.4
  xdotool windowsize "$main" 400 500; sleep 1

  # Down the list and back by Tab and Shift+Tab: each focused card is measured once the focus has
  # settled, against the fades (18 px, where the list scrolls on beyond that edge) and the handle.
  ask "window.seenCards = []; const list = document.getElementById(\"todo-list\"); document.addEventListener(\"focusin\", (event) => { const card = event.target.closest(\".todo-card\"); if (!card) return; requestAnimationFrame(() => requestAnimationFrame(() => { const l = list.getBoundingClientRect(); const r = card.getBoundingClientRect(); const h = document.querySelector(\"button[title=\\\"Collapse workspaces\\\"]\").getBoundingClientRect(); const top = l.top + (list.scrollTop > 0 ? 18 : 0); const bottom = Math.min(l.bottom - (list.scrollTop < list.scrollHeight - list.clientHeight - 1 ? 18 : 0), h.top); const text = card.querySelector(\".todo-text, textarea\").value; window.seenCards.push(r.top >= top - 0.5 && r.bottom <= bottom + 0.5 ? \"clear\" : text + \" at \" + Math.round(r.top) + \"-\" + Math.round(r.bottom) + \" in \" + Math.round(top) + \"-\" + Math.round(bottom)); })); }); document.querySelector(\".todo-text\").focus(); return true;" >/dev/null
  sleep 0.5
  xdotool key --delay 120 $(printf "Tab %.0s" $(seq 40)); sleep 0.5
  xdotool key --delay 120 $(printf "shift+Tab %.0s" $(seq 40)); sleep 0.5
  counted() { [[ $(ask "return window.seenCards.length >= 81;") == "{\"ok\":true}" ]]; }
  wait_until 30 counted
  note "cards $(ask "const bad = window.seenCards.filter((s) => s !== \"clear\"); return window.seenCards.length + (bad.length ? \" \" + bad.slice(0, 4).join(\"; \") : \" all clear\");")"
  shot focused-card

  # The themes window keeps fitting its content in the monospace theme, chosen there by keys.
  ask "document.getElementById(\"ellipsis-menu-btn\").focus(); return true;" >/dev/null
  xdotool key Down; sleep 0.6
  xdotool key Return
  wait_until 20 shown Themes && sleep 0.8
  at_card() { [[ $(ask_in themes "return document.activeElement.dataset.themeId ?? null;") == "{\"ok\":\"hackerman\"}" ]]; }
  for _ in $(seq 16); do at_card && break; xdotool key Tab; sleep 0.2; done
  xdotool key Return; sleep 0.8
  note "themes window $(ask_in themes "return document.documentElement.dataset.theme + \" \" + Math.ceil(document.querySelector(\".themes-window\").getBoundingClientRect().height) + \" in \" + innerHeight + \" at \" + getComputedStyle(document.documentElement).fontSize;")"
  read -r tx ty <<<"$(origin "$(visible Themes)")"
  import -window root -crop "440x560+$((tx - 10))+$((ty - 10))" "$out/themes-hackerman.png"
  # Back to a light theme, where black corners cannot hide: the themes and the shortcuts windows are
  # square and drawn to their corners without a compositor.
  at_latte() { [[ $(ask_in themes "return document.activeElement.dataset.themeId ?? null;") == "{\"ok\":\"catppuccin-latte\"}" ]]; }
  for _ in $(seq 16); do at_latte && break; xdotool key shift+Tab; sleep 0.2; done
  xdotool key Return; sleep 0.8
  import -window root "$out/themes-latte.png"
  note "themes corner $(tone "$(pixel "$out/themes-latte.png" "$tx" "$ty")")"
  xdotool key Escape; sleep 0.5
  xdotool key F1
  wait_until 20 shown "Keyboard shortcuts" && sleep 0.8
  read -r sx sy <<<"$(origin "$(visible "Keyboard shortcuts")")"
  import -window root "$out/shortcuts-latte.png"
  note "shortcuts corner $(tone "$(pixel "$out/shortcuts-latte.png" "$sx" "$sy")")"
  xdotool key Escape; sleep 0.5

  # The title in the pill, in every theme the themes window offers.
  TITLE="const t = [...document.querySelectorAll(\".titlebar span\")].find((e) => e.textContent === \"tasklark\");"
  read -r x y <<<"$(origin "$main")"
  xdotool mousemove $((x + 200)) $((y + 14)) click --repeat 2 --delay 80 1
  pill() { [[ $(ask "return innerWidth;") == "{\"ok\":62}" ]]; }
  expanded() { [[ $(ask "return innerWidth;") == "{\"ok\":400}" ]]; }
  wait_until 10 pill || note "no pill"
  sleep 1
  themes=$(ask_in themes "return [...document.querySelectorAll(\"[data-theme-id]\")].map((e) => e.dataset.themeId).join(\" \");" | sed -n "s/{\"ok\":\"\(.*\)\"}/\1/p")
  note "themes $(wc -w <<<"$themes")"
  for theme in $themes; do
    ask_in themes "localStorage.setItem(\"theme\", \"$theme\"); return true;" >/dev/null
    applied() { [[ $(ask "return document.documentElement.dataset.theme;") == "{\"ok\":\"$theme\"}" ]]; }
    wait_until 10 applied
    sleep 0.3
    note "pill $(ask "$TITLE return document.documentElement.dataset.theme + (t.scrollWidth <= t.clientWidth ? \" fits\" : \" \" + t.scrollWidth + \" in \" + t.clientWidth) + (parseFloat(getComputedStyle(t).fontSize) >= 10 ? \"\" : \" below 10 px\");")"
    read -r x y <<<"$(origin "$main")"
    import -window root -crop "80x40+$((x - 9))+$((y - 5))" "$out/pill-$theme.png"
  done
  # A face too wide for the pill even at the smallest size (spaced out here): the title is cut with
  # an ellipsis at 10 px rather than drawn smaller.
  read -r x y <<<"$(origin "$main")"
  xdotool mousemove $((x + 31)) $((y + 15)) click --repeat 2 --delay 80 1
  wait_until 10 expanded
  ask "$TITLE t.style.letterSpacing = \"4px\"; return true;" >/dev/null
  read -r x y <<<"$(origin "$main")"
  xdotool mousemove $((x + 200)) $((y + 14)) click --repeat 2 --delay 80 1
  wait_until 10 pill && sleep 1
  note "wide pill $(ask "$TITLE return getComputedStyle(t).fontSize + (t.scrollWidth > t.clientWidth ? \" cut\" : \" whole\");")"
  read -r x y <<<"$(origin "$main")"
  import -window root -crop "80x40+$((x - 9))+$((y - 5))" "$out/pill-too-wide.png"
  kill "$pid"; wait "$pid" 2>/dev/null
' "$program" "$out" 2>/dev/null

failures=0
expect 'menu {"ok":"shown on ThemeTasklark"}'
expect 'menu end {"ok":"shown on Keyboard shortcutsF1"}'
expect 'short end {"ok":"Keyboard shortcutsF1 in view"}'
expect 'short home {"ok":"ThemeTasklark in view"}'
expect 'cards {"ok":"81 all clear"}'
spread=$(sed -n "s/^menu panel spread \([0-9]*\) over [0-9]*x[0-9]*$/\1/p" "$out/seen.txt" 2>/dev/null)
[[ -n $spread ]] && ((spread <= 4)) || { echo "FAIL: the list shows through the menu (grey levels $spread apart)"; failures=1; }
themes_window=$(sed -n "s/^themes window {\"ok\":\"hackerman \([0-9]*\) in \([0-9]*\) at 16px\"}$/\1 \2/p" "$out/seen.txt" 2>/dev/null)
read -r content window <<<"$themes_window"
[[ -n $content && $content == "$window" ]] || { echo "FAIL: the themes window does not fit its content in the monospace theme"; failures=1; }
expect 'tall menu {"ok":"shown on ThemeTasklark"} {"ok":32}'
expect 'wide pill {"ok":"10px cut"}'
expect "themes corner drawn"
expect "shortcuts corner drawn"
expect "themes 14"
fits=$(grep -c '^pill {"ok":"[a-z-]* fits"}$' "$out/seen.txt" 2>/dev/null)
((fits == 14)) || { echo "FAIL: the title fits the pill in $fits of 14 themes"; failures=1; }
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
