#!/usr/bin/env bash
# The program used with the keyboard alone, keys sent through XTest on a virtual display with a window
# manager, the page read through the test program's page probe:
# - in the main window: Enter adds a to-do, Ctrl+Enter nests one under it, Shift+Tab reaches the
#   check box, Space ticks it; Shift+F10 and the Menu key open the to-do's menu beside the focused
#   to-do (also on a fresh start, before any click, and after a click far from it), its entries
#   tick, set the priority and the repeat rule, and the focus stays on the to-do;
# - a new workspace by the keyboard, Ctrl+Tab and Ctrl+Shift+Tab between the two;
# - the dialog's focus trap goes round backwards with Shift+Tab; Escape leaves it;
# - quick add: Shift+Tab switches the workspace back and keeps the caret, Enter adds, Escape hides;
# - Tab past the last control goes round, Escape out of the search gives the focus back;
# - the keyboard-shortcuts window opens and closes by keys; every window has the program's icon;
# - the themes window from the options menu: Tab walks and previews the cards, Enter keeps one, the
#   density slider takes the arrows, Escape hides it and the main window has the focus again;
# - the shortcut recorder, the paste dialog, the edit prompt and the delete confirmation open by keys
#   with the focus in them, and Escape leaves each;
# - "Export todos" from the options menu opens a dialog of that title in the documents folder;
# - the shortcuts window shows the quick-add keys as Super, Shift, Q; the autostart entry that the
#   title bar's menu writes names the program's icon.
# Screenshots are kept in the output.
# Usage: keyboard.sh <tasklark-test> <output folder>
set -uo pipefail
program=$1
out=$2/run-$$
source "$(dirname "$0")/common.sh"
need_tools openbox xdotool xwininfo xprop import

with_page_probe
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  program=$0 out=$1
  # Notes a label with what a script in the main page answers.
  check() { note "$1 $(ask "$2")"; }
  # Menus are override-redirect windows of the root: their x,y,w,h, one line each.
  popups() {
    local w info
    for w in $(xwininfo -root -children | sed -n "s/^ *\(0x[0-9a-f]*\) .*/\1/p"); do
      info=$(xwininfo -id "$w" 2>/dev/null)
      grep -q "Map State: IsViewable" <<<"$info" || continue
      grep -q "Override Redirect State: yes" <<<"$info" || continue
      # GTK keeps 1 x 1 windows of its own off screen.
      (($(sed -n "s/.*Width: *//p" <<<"$info") > 10)) || continue
      echo "$(sed -n "s/.*Absolute upper-left X: *//p" <<<"$info"),$(sed -n "s/.*Absolute upper-left Y: *//p" <<<"$info"),$(sed -n "s/.*Width: *//p" <<<"$info"),$(sed -n "s/.*Height: *//p" <<<"$info")"
    done
  }
  some_popup() { (($(popups | wc -l) > base)); }
  no_popup() { (($(popups | wc -l) <= base)); }
  # "near" when the menu opened by a key has its corner within the main window, else where it is.
  menu_place() {
    local geo x y w h
    geo=$(xdotool getwindowgeometry "$main")
    read -r x y <<<"$(sed -n "s/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p" <<<"$geo")"
    read -r w h <<<"$(sed -n "s/ *Geometry: \([0-9]*\)x\([0-9]*\)/\1 \2/p" <<<"$geo")"
    local newest; newest=$(popups | tail -1)
    IFS=, read -r mx my _ _ <<<"$newest"
    if ((mx >= x && mx <= x + w && my >= y && my <= y + h)); then echo near; else echo "far $newest from $x,$y"; fi
  }
  menu_key() { # label, key: opens the menu, notes where, then runs the remaining keys in it
    local label=$1 key=$2; shift 2
    xdotool key "$key"
    if wait_until 4 some_popup; then note "$label menu $(menu_place)"; else note "$label no menu"; fi
    import -window root "$out/$label.png"
    xdotool key --delay 120 "$@"
    wait_until 4 no_popup
    sleep 0.4
  }
  FOCUS="const e = document.activeElement; const b = e && e.closest(\".todo-item\"); return (b ? b.querySelector(\".todo-text, textarea\").value + \"/\" : \"\") + (e ? e.tagName.toLowerCase() + (e.getAttribute(\"role\") ? \"[\" + e.getAttribute(\"role\") + \"]\" : \"\") : \"none\");"

  mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME"
  echo "XDG_DOCUMENTS_DIR=\"\$HOME/Documents\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"
  start_under_openbox
  sleep 1.5
  base=$(popups | wc -l)
  xdotool windowactivate --sync "$main"; sleep 0.5

  # To-dos, by keys alone.
  xdotool key Return; sleep 0.5
  xdotool type --delay 30 "Buy milk"; xdotool key Return; sleep 0.4
  xdotool type --delay 30 "Eggs"; xdotool key ctrl+Return; sleep 0.4
  xdotool type --delay 30 "Brown"
  typed() { [[ $(ask "return document.activeElement.value;") == "{\"ok\":\"Brown\"}" ]]; }
  wait_until 10 typed
  check nested "return [...document.querySelectorAll(\".todo-item\")].map((b) => b.dataset.depth + b.querySelector(\".todo-text, textarea\").value).join(\",\");"
  # The fresh program has seen no click yet: the key alone must show the menu, beside the to-do.
  menu_key first-menu shift+F10 Escape
  check after-escape "$FOCUS"
  # The check box is a stop of its own, before the text; Space ticks it. The ticked to-do goes into
  # the folded Completed group, and the focus to the to-do above it.
  xdotool key shift+Tab; sleep 0.3
  check shift-tab "$FOCUS"
  xdotool key space; sleep 0.6
  STORED="const w = JSON.parse(localStorage.getItem(\"workspaces\")); const t = (x) => x.text + (x.done ? \"+done\" : \"\") + (x.priority ? \"+p\" + x.priority : \"\") + (x.recur ? \"+\" + x.recur : \"\") + (x.subtodos.length ? \"[\" + x.subtodos.map(t).join(\",\") + \"]\" : \"\"); return w.map((ws) => ws.name + \":\" + ws.todos.map(t).join(\",\")).join(\" \");"
  check ticked "$STORED"
  check after-tick "$FOCUS"
  # Up to the first to-do: its menu sets the priority and the repeat rule,
  # then ticks it; the focus stays on the to-do, then goes on to the one below.
  xdotool key shift+Tab shift+Tab; sleep 0.3
  check to-first "$FOCUS"
  menu_key priority-menu shift+F10 Down Down Right Return
  check focus-after-priority "$FOCUS"
  menu_key repeat-menu Menu Down Down Down Right Return
  check focus-after-repeat "$FOCUS"
  menu_key done-menu shift+F10 Down Return
  check done-by-menu "$STORED"
  check focus-after-done "$FOCUS"
  # After a click far below the to-do (the list'"'"'s empty foot), the key still opens its menu at
  # the to-do and not where the pointer pressed: "at the to-do" when the menu'"'"'s top lies within
  # the focused card'"'"'s height of it.
  read -r wx wy <<<"$(xdotool getwindowgeometry "$main" | sed -n "s/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p")"
  xdotool mousemove $((wx + 200)) $((wy + 400)) click 1; sleep 0.5
  xdotool key Tab; sleep 0.3
  check after-click "$FOCUS"
  card=$(ask "const r = document.activeElement.closest(\".todo-card\").getBoundingClientRect(); return Math.round(r.top) + \" \" + Math.round(r.height);" | sed -n "s/{\"ok\":\"\(.*\)\"}/\1/p")
  read -r ctop cheight <<<"$card"
  xdotool key shift+F10
  if wait_until 4 some_popup; then
    IFS=, read -r _ my _ _ <<<"$(popups | tail -1)"
    ((my >= wy + ctop - cheight && my <= wy + ctop + 2 * cheight)) && note "clicked-menu at the to-do" || note "clicked-menu at $my, the to-do at $((wy + ctop))"
  else
    note "clicked-menu no menu"
  fi
  xdotool key Escape; wait_until 4 no_popup; sleep 0.3

  # A second workspace from the keyboard: Tab on to the tab bar'"'"'s "More workspaces", its
  # new-workspace entry, a name.
  at_more() { [[ $(ask "return document.activeElement.title;") == "{\"ok\":\"More workspaces\"}" ]]; }
  for _ in $(seq 12); do at_more && break; xdotool key Tab; sleep 0.2; done
  check tab-stop "return document.activeElement.title;"
  xdotool key Return; sleep 0.6
  xdotool key Tab; sleep 0.2
  check popover "return document.activeElement.textContent.trim();"
  xdotool key Return; sleep 0.6
  check dialog-field "return document.activeElement.placeholder;"
  # The dialog'"'"'s trap goes round both ways.
  xdotool key shift+Tab; sleep 0.3
  check dialog-back "return document.activeElement.textContent.trim();"
  xdotool key Tab; sleep 0.3
  check dialog-round "return document.activeElement.placeholder;"
  import -window root "$out/new-workspace.png"
  xdotool type --delay 30 "Work"; xdotool key Return; sleep 0.8
  xdotool key Escape; sleep 0.4
  CURRENT="return localStorage.getItem(\"currentWorkspaceIndex\");"
  check created "$CURRENT"
  xdotool key ctrl+Tab; sleep 0.4
  check ctrl-tab "$CURRENT"
  xdotool key ctrl+shift+Tab; sleep 0.4
  check ctrl-shift-tab "$CURRENT"

  # Past the last control (the options button) Tab goes round to the first, not out of the page.
  at_options() { [[ $(ask "return document.activeElement.title;") == "{\"ok\":\"More options\"}" ]]; }
  for _ in $(seq 12); do at_options && break; xdotool key Tab; sleep 0.2; done
  xdotool key Tab; sleep 0.3
  check past-last "return document.activeElement.title || document.activeElement.tagName;"
  xdotool key shift+Tab; sleep 0.3
  check before-first "return document.activeElement.title || document.activeElement.tagName;"
  # Escape out of the search gives the focus back to where it was.
  xdotool key Tab Tab; sleep 0.3
  before=$(ask "$FOCUS")
  xdotool key ctrl+f; sleep 0.5; xdotool type --delay 30 "milk"; sleep 0.3
  xdotool key Escape; sleep 0.5
  after=$(ask "$FOCUS")
  [[ $before == "$after" && $before != *body* ]] && note "search-escape back" || note "search-escape $before -> $after"
  # Every window shows the program'"'"'s icon (the window manager reads _NET_WM_ICON).
  # The size the icon gives, and "ours" when it holds the program'"'"'s accent (0xff2f9e8f, ARGB).
  icon() {
    local values; values=$(xprop -id "$1" -f _NET_WM_ICON 32c " = \$0+\n" _NET_WM_ICON 2>/dev/null)
    echo "$(sed -n "s/^_NET_WM_ICON(CARDINAL) = \([0-9]*\), \([0-9]*\),.*/\1x\2/p" <<<"$values")$(grep -q 4281310863 <<<"$values" && echo " ours")"
  }
  note "icon main $(icon "$main")"

  # Quick add: Shift+Tab switches the workspace back and leaves the caret in the field.
  xdotool key super+shift+q
  wait_until 20 shown "Quick add" && note "quick add shown"
  sleep 0.8
  xdotool type --delay 30 "Tea"
  note "icon quick add $(icon "$(visible "Quick add")")"
  xdotool key shift+Tab; sleep 0.4
  note "quick add $(ask_in quickadd "return document.activeElement.tagName + \" \" + document.querySelector(\".quickadd-workspace\").textContent.trim();")"
  import -window root "$out/quick-add.png"
  xdotool key Return
  wait_until 5 hidden "Quick add" && note "quick add hidden after Enter"
  xdotool key super+shift+q
  wait_until 20 shown "Quick add" && sleep 0.5
  xdotool key Escape
  wait_until 5 hidden "Quick add" && note "quick add hidden after Escape"

  # The keyboard-shortcuts window by F1, away by Escape.
  xdotool windowactivate --sync "$main"; sleep 0.4
  xdotool key F1
  wait_until 20 shown "Keyboard shortcuts" && note "shortcuts shown"
  sleep 0.6
  note "icon shortcuts $(icon "$(visible "Keyboard shortcuts")")"
  note "shortcuts quick add $(ask_in shortcuts "const row = [...document.querySelectorAll(\".shortcut-row\")].find((r) => r.textContent.includes(\"Quick add from anywhere\")); return [...row.querySelectorAll(\"kbd\")].map((k) => k.textContent.trim()).join(\" \");")"
  import -window root "$out/shortcuts.png"
  xdotool key Escape
  wait_until 5 hidden "Keyboard shortcuts" && note "shortcuts hidden"
  # The themes window by keys: "Theme", the menu'"'"'s first entry, shows it with the focus; Tab walks
  # the cards, the main window showing the one focused; Enter keeps it; Tab on to the density slider
  # takes the preview away; the arrows set the density; Escape hides the window and gives the main
  # window its focus back.
  xdotool windowactivate --sync "$main"; sleep 0.3
  ctrl_tab_home() { [[ $(ask "$CURRENT") == "{\"ok\":\"0\"}" ]]; }
  ctrl_tab_home || xdotool key ctrl+Tab
  for _ in $(seq 12); do at_options && break; xdotool key Tab; sleep 0.2; done
  xdotool key Down; sleep 0.5
  check theme-entry "return document.activeElement.textContent.trim();"
  xdotool key Return
  wait_until 20 shown Themes && note "themes shown"
  sleep 0.8
  note "themes active $(xdotool getwindowname "$(xdotool getactivewindow)")"
  note "icon themes $(icon "$(visible Themes)")"
  THEMES_FOCUS="const e = document.activeElement; return (e.dataset.themeId || e.getAttribute(\"aria-label\") || e.tagName) + \" preview \" + localStorage.getItem(\"themePreview\") + \" kept \" + localStorage.getItem(\"theme\");"
  xdotool key --delay 150 Tab Tab Tab Tab; sleep 0.5
  note "themes card $(ask_in themes "$THEMES_FOCUS")"
  check main-preview "return document.documentElement.dataset.theme;"
  xdotool key Return; sleep 0.5
  note "themes kept $(ask_in themes "$THEMES_FOCUS")"
  at_density() { [[ $(ask_in themes "return document.activeElement.getAttribute(\"aria-label\");") == "{\"ok\":\"Density\"}" ]]; }
  for _ in $(seq 16); do at_density && break; xdotool key Tab; sleep 0.2; done
  xdotool key --delay 150 Right Right; sleep 0.5
  note "themes density $(ask_in themes "$THEMES_FOCUS") $(ask_in themes "return localStorage.getItem(\"density\");")"
  check main-density "return document.documentElement.dataset.theme + \" \" + getComputedStyle(document.documentElement).getPropertyValue(\"--density\").trim();"
  import -window root "$out/themes.png"
  xdotool key Escape
  wait_until 5 hidden Themes && note "themes hidden"
  sleep 0.5
  check after-themes "return document.hasFocus() + \" \" + document.activeElement.title;"

  # The other dialogs, each opened and left by keys: the shortcut recorder (the menu'"'"'s entry above
  # the last), the paste dialog (copy, then paste), and from the tab'"'"'s menu the edit prompt and the
  # delete confirmation.
  DIALOG="const d = document.querySelector(\"[aria-modal=true]\"); return d ? document.getElementById(d.getAttribute(\"aria-labelledby\")).textContent.trim() + \" with the focus \" + d.contains(document.activeElement) : \"none, focus on \" + (document.activeElement.title || document.activeElement.tagName);"
  dialog() { # label, keys that open it: notes the dialog and, after Escape, what has the focus
    local label=$1; shift
    xdotool key --delay 150 "$@"; sleep 0.8
    note "$label $(ask "$DIALOG")"
    xdotool key Escape; sleep 0.5
    note "$label left $(ask "$DIALOG")"
  }
  item_at() { [[ $(ask "return document.activeElement.textContent.trim();") == "{\"ok\":\"$1\"}" ]]; }
  for _ in $(seq 12); do at_options && break; xdotool key Tab; sleep 0.2; done
  dialog recorder Up Up Return
  for _ in $(seq 12); do at_options && break; xdotool key Tab; sleep 0.2; done
  xdotool key Down; sleep 0.5
  for _ in $(seq 20); do item_at "Copy to clipboard" && break; xdotool key Down; sleep 0.15; done
  xdotool key Return; sleep 0.5
  xdotool key Down; sleep 0.5
  for _ in $(seq 20); do item_at "Paste from clipboard" && break; xdotool key Down; sleep 0.15; done
  dialog paste Return
  ask "document.querySelector(\"[role=tab]\").focus(); return true;" >/dev/null
  dialog edit-workspace shift+F10 Down Return
  ask "document.querySelector(\"[role=tab]\").focus(); return true;" >/dev/null
  dialog delete-workspace shift+F10 Down Down Down Down Return

  # The export, from the options menu by keys: a dialog that says what it does, in the documents folder.
  xdotool windowactivate --sync "$main"; sleep 0.3
  for _ in $(seq 12); do at_options && break; xdotool key Tab; sleep 0.2; done
  xdotool key Down; sleep 0.5
  at_export() { [[ $(ask "return document.activeElement.textContent.trim();") == "{\"ok\":\"Export todos\"}" ]]; }
  for _ in $(seq 20); do at_export && break; xdotool key Down; sleep 0.15; done
  xdotool key Return
  if wait_until 20 shown "Export todos"; then
    note "export dialog shown"
    sleep 1
    import -window root "$out/export.png"
    xdotool key Return
    wait_until 10 test -s "$HOME/Documents/tasklark-export.json" && note "exported to the documents folder"
  fi
  check stored "$STORED"
  # Autostart, from the title bar'"'"'s menu (a right click: the bar takes no focus): the entry it writes
  # names the program'"'"'s icon.
  xdotool windowactivate --sync "$main"; sleep 0.3
  read -r x y <<<"$(xdotool getwindowgeometry "$main" | sed -n "s/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p")"
  xdotool mousemove $((x + 200)) $((y + 14)) click 3
  if wait_until 4 some_popup; then
    xdotool key --delay 120 End Up Return
    entry() { ls "$XDG_CONFIG_HOME"/autostart/*.desktop >/dev/null 2>&1; }
    wait_until 10 entry && note "autostart $(sed -n "s/^Icon=//p" "$XDG_CONFIG_HOME"/autostart/*.desktop) for $(basename "$XDG_CONFIG_HOME"/autostart/*.desktop .desktop)"
  fi
  kill "$pid"; wait "$pid" 2>/dev/null
' "$program" "$out" 2>/dev/null

failures=0
expect 'nested {"ok":"0Buy milk,0Eggs,1Brown"}'
expect "first-menu menu near"
expect 'after-escape {"ok":"Brown/input"}'
expect 'shift-tab {"ok":"Brown/button[checkbox]"}'
expect 'ticked {"ok":"TODO:Buy milk,Eggs[Brown+done]"}'
expect 'after-tick {"ok":"Eggs/input"}'
expect 'to-first {"ok":"Buy milk/input"}'
expect "priority-menu menu near"
expect 'focus-after-priority {"ok":"Buy milk/input"}'
expect "repeat-menu menu near"
expect 'focus-after-repeat {"ok":"Buy milk/input"}'
expect "done-menu menu near"
expect 'done-by-menu {"ok":"TODO:Eggs[Brown+done],Buy milk+done+p3+daily"}'
expect 'focus-after-done {"ok":"Eggs/input"}'
expect 'after-click {"ok":"Eggs/button[checkbox]"}'
expect "clicked-menu at the to-do"
expect 'tab-stop {"ok":"More workspaces"}'
expect 'popover {"ok":"New workspace"}'
expect 'dialog-field {"ok":"Name"}'
expect 'dialog-back {"ok":"Create"}'
expect 'dialog-round {"ok":"Name"}'
expect 'created {"ok":"1"}'
expect 'ctrl-tab {"ok":"0"}'
expect 'ctrl-shift-tab {"ok":"1"}'
expect "quick add shown"
expect 'quick add {"ok":"INPUT TODO"}'
expect "quick add hidden after Enter"
expect "quick add hidden after Escape"
expect "shortcuts shown"
expect "shortcuts hidden"
expect 'shortcuts quick add {"ok":"Super Shift Q"}'
expect 'past-last {"ok":"Unpin from top"}'
expect 'before-first {"ok":"More options"}'
expect "search-escape back"
expect "icon main 32x32 ours"
expect "icon quick add 32x32 ours"
expect "icon shortcuts 32x32 ours"
expect 'theme-entry {"ok":"ThemeTasklark"}'
expect "themes shown"
expect "themes active Themes"
expect "icon themes 32x32 ours"
expect 'themes card {"ok":"catppuccin-latte preview catppuccin-latte kept null"}'
expect 'main-preview {"ok":"catppuccin-latte"}'
expect 'themes kept {"ok":"catppuccin-latte preview null kept catppuccin-latte"}'
expect 'themes density {"ok":"Density preview null kept catppuccin-latte"} {"ok":"2"}'
expect 'main-density {"ok":"catppuccin-latte 0.5"}'
expect "themes hidden"
expect 'after-themes {"ok":"true More options"}'
expect 'recorder {"ok":"Quick add shortcut with the focus true"}'
expect 'recorder left {"ok":"none, focus on More options"}'
expect 'paste {"ok":"Paste from clipboard with the focus true"}'
expect 'paste left {"ok":"none, focus on More options"}'
expect 'edit-workspace {"ok":"Edit workspace with the focus true"}'
expect 'edit-workspace left {"ok":"none, focus on Double click to edit"}'
expect 'delete-workspace {"ok":"Delete \"TODO\"? with the focus true"}'
expect 'delete-workspace left {"ok":"none, focus on Double click to edit"}'
expect "export dialog shown"
expect "exported to the documents folder"
expect 'stored {"ok":"TODO:Eggs[Brown+done],Tea,Buy milk+done+p3+daily Work:"}'
# The autostart entry's icon is the program's own, named as its desktop entry is.
grep -qE '^autostart ([a-z0-9.-]+) for \1$' "$out/seen.txt" 2>/dev/null || { echo "FAIL: the autostart entry names no icon of the program"; failures=1; }
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
