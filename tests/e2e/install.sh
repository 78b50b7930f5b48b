#!/usr/bin/env bash
# `cmake --install` into a throw-away prefix, as a user installs for themselves: exactly the release
# program (without debug info), its desktop entry, icons and metainfo land there, and both pass the
# desktop's validators. On a virtual display with a window manager the entry starts the installed
# program as a launcher would (gio launch): its window shows, with the WM_CLASS the entry names, and
# "Autostart" from the title-bar menu writes an autostart entry that starts the installed program.
# Screenshots are kept in the output.
# Usage: install.sh <build folder> <output folder>
set -uo pipefail
build=$1
out=$2/run-$$
source "$(dirname "$0")/common.sh"
need_tools openbox xdotool xprop import identify readelf gio desktop-file-validate appstreamcli
id=com.velmora.tasklark
prefix="$out/prefix with space"
failures=0
fail() { echo "FAIL: $*"; failures=1; }

cmake --install "$build" --prefix "$prefix" >"$out/install.txt" 2>&1 || { cat "$out/install.txt"; exit 1; }
entry=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
program=$prefix/bin/tasklark

sizes=(16 24 32 48 64 128 256)
expected=(bin/tasklark "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml")
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x$s/apps/$id.png"); done
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ $installed == "$wanted" ]] || fail "installed files differ from the release's:"$'\n'"$(diff <(echo "$wanted") <(echo "$installed"))"

[[ -x $program ]] || fail "the program is not executable"
sections=$(readelf -S --wide "$program" 2>/dev/null)
grep -q " \.debug_info " <<<"$sections" && fail "the installed program keeps its debug info"
grep -q " \.symtab " <<<"$sections" && fail "the installed program keeps its symbol table"
grep -q " \.gnu_debuglink " <<<"$sections" || fail "the installed program does not link its debug file"
for s in "${sizes[@]}"; do
  got=$(identify -format "%wx%h %[channels]" "$prefix/share/icons/hicolor/${s}x$s/apps/$id.png" 2>&1)
  [[ $got == "${s}x$s srgba"* ]] || fail "the ${s}px icon is $got"
done

desktop-file-validate "$entry" >"$out/entry-validate.txt" 2>&1 || fail "desktop-file-validate: $(cat "$out/entry-validate.txt")"
[[ -s $out/entry-validate.txt ]] && fail "desktop-file-validate warns: $(cat "$out/entry-validate.txt")"
appstreamcli validate --no-net "$metainfo" >"$out/metainfo-validate.txt" 2>&1 ||
  fail "appstreamcli validate: $(cat "$out/metainfo-validate.txt")"
key() { sed -n "s/^$1=//p" "$2"; }
[[ $(key Exec "$entry") == "\"$program\"" ]] || fail "the entry's Exec is $(key Exec "$entry"), not the installed program"
[[ $(key Icon "$entry") == "$id" ]] || fail "the entry's Icon is $(key Icon "$entry")"

export XDG_DATA_DIRS=$prefix/share:/usr/share
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- bash -c '
  source "$E2E_DISPLAY"
  source "${E2E_WAIT%/*}/title_bar.sh"
  entry=$0 out=$1
  openbox >"$out/openbox.log" 2>&1 &
  sleep 1
  gio launch "$entry" 2>"$out/launch.txt"
  id=""
  shown() { id=$(xdotool search --onlyvisible --name "^tasklark$" | head -1); [[ -n $id ]]; }
  wait_until 60 shown || { note "no window"; exit 0; }
  sleep 1.5
  import -window root "$out/installed.png"
  pid=$(xdotool getwindowpid "$id")
  note "exe $(readlink "/proc/$pid/exe")"
  note "wm_class $(xprop -id "$id" WM_CLASS | sed "s/^WM_CLASS(STRING) = //")"
  # "Autostart" is the seventh entry while "Update application" is disabled.
  open_title_menu "$id" && note "menu"
  import -window root "$out/menu.png"
  xdotool key Down Down Down Down Down Down Down Return
  written() { [[ -s $XDG_CONFIG_HOME/autostart/com.velmora.tasklark.desktop ]]; }
  wait_until 10 written && note "autostart written"
  kill "$pid"
  gone() { ! kill -0 "$pid" 2>/dev/null; }
  wait_until 10 gone && note "ended"
' "$entry" "$out" 2>/dev/null

seen() { grep -qxF -- "$1" "$out/seen.txt" 2>/dev/null || fail "expected \"$1\""; }
seen "exe $program"
class=$(key StartupWMClass "$entry")
seen "wm_class \"$class\", \"$class\""
seen "menu"
seen "autostart written"
seen "ended"
autostart=$XDG_CONFIG_HOME/autostart/$id.desktop
if [[ -f $autostart ]]; then
  desktop-file-validate "$autostart" >"$out/autostart-validate.txt" 2>&1 ||
    fail "the autostart entry: $(cat "$out/autostart-validate.txt")"
  [[ $(key Exec "$autostart") == "\"$program\"" ]] ||
    fail "the autostart entry starts $(key Exec "$autostart"), not the installed program"
fi
if ((failures)); then echo "seen:"; cat "$out/seen.txt" 2>/dev/null; fi
exit $failures
