#!/usr/bin/env bash
# Start-up benchmark: time from exec to the page's first script, to the window shown and to the first
# frame in which the page is drawn in the visible window, and the PSS of the whole process tree, for
# tasklark and for the floor (a bare WebKitGTK window loading a page that is one opaque frame,
# floor.cpp), each run on its own virtual display (Xvfb, openbox) and session bus with fresh data
# folders. Prints the medians side by side with the ratio; the targets are within 1.25x of the floor,
# within 1.1x for the page drawn and, for the empty profile, within 1.15x for the PSS.
# Each count of to-dos after the empty profile is a case of its own: tasklark starts with that many
# to-dos in its data (the host's copy of the list), and a second floor is the same window showing the
# main window's DOM with that list as static HTML (static-dom.mjs, from web/dist in Chromium); the
# targets there are within 1.3x of that floor for the page drawn and 1.2x for the PSS.
# Below each case's figures, the program's start as its host saw it: when the pages' calls and the
# last script file arrived, and the map and the frame, after the first script (medians).
# Usage: tools/bench/startup.sh [-n runs] [-s settle seconds] [-c "counts"] [program]
#        (defaults: 5, 2, "0 2000", build/tasklark)
# Builds the floor and the probe into <build>/bench with the compiler and flags of the CMake build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
runs=5 settle=2 counts="0 2000"
while getopts n:s:c: opt; do
  case $opt in
    n) runs=$OPTARG ;;
    s) settle=$OPTARG ;;
    c) counts=$OPTARG ;;
    *) sed -n 's/^# Usage: //p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${TASKLARK_BUILD_DIR:-$root/build}
program=$(realpath "${1:-$build/tasklark}")
[[ -x $program ]] || { echo "no program at $program: build it first" >&2; exit 1; }
for tool in xvfb-run dbus-run-session xprop; do
  command -v $tool >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

# The floor and the probe, from the same toolchain as the program.
out=$build/bench
mkdir -p "$out"
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:FILEPATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
flags=$(sed -n 's/^CMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
cxx=${cxx:-c++} flags=${flags:--O2 -g -DNDEBUG}
libs=$(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
if [[ ! $out/floor -nt $here/floor.cpp ]]; then
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 $flags -Wall -Wextra -o "$out/floor" "$here/floor.cpp" $libs
fi
if [[ ! $out/probe.so -nt $here/probe.cpp ]]; then
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 $flags -Wall -Wextra -fPIC -shared -o "$out/probe.so" "$here/probe.cpp" $libs -ldl
fi

command -v openbox >/dev/null || echo "note: openbox is missing; running without a window manager"
results=$out/runs
rm -rf "$results" && mkdir -p "$results"

one() { # kind program title run [data seed] [argument]
  xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
    "$here/one-run.sh" "$2" "$out/probe.so" "$results/$1-$4" "$3" "$settle" "${5:-}" "${6:-}" \
    >/dev/null 2>&1 || true
}

# Seeds and static pages of the cases with to-dos.
for count in $counts; do
  ((count > 0)) || continue
  (cd "$root/web" && node --import tsx "$here/static-dom.mjs" "$count" "$out/seed-$count") >/dev/null ||
    { echo "could not make the static page of $count to-dos (web/dist built?)" >&2; exit 1; }
done

# Run 0 warms the disk cache and is not counted; the programs take turns.
for i in $(seq 0 "$runs"); do
  one floor "$out/floor" tasklark-floor "$i"
  for count in $counts; do
    if ((count == 0)); then
      one tasklark-0 "$program" tasklark "$i"
    else
      one "tasklark-$count" "$program" tasklark "$i" "$out/seed-$count/data"
      one "static-$count" "$out/floor" tasklark-floor "$i" "" "$out/seed-$count/page.html"
    fi
  done
done

# Per run: first script, window shown (ms), PSS (MiB), libraries loaded, page loaded, first script to
# window shown, page drawn (ms); "-" when absent.
figures() { # kind
  for i in $(seq 1 "$runs"); do
    f=$results/$1-$i/result.txt
    [[ -f $f ]] || { echo "- - - - - - -"; continue; }
    awk 'function ms(t) { return (s == "-" || t == "-") ? "-" : sprintf("%.0f", (t - s) / 1e6) }
         NR == 1 { s = $1; ld = $2; lf = $3; fs = $4; ws = $5; pd = $6 }
         NR == 2 { kib = $2 }
         function gap(a, b) { return (a == "-" || b == "-") ? "-" : sprintf("%.0f", (b - a) / 1e6) }
         END { print ms(fs), ms(ws), (kib > 0) ? sprintf("%.1f", kib / 1024) : "-", ms(ld), ms(lf), gap(fs, ws),
               ms(pd) }' "$f"
  done
}
median() { # column, figures on stdin
  awk -v c="$1" '$c != "-" { print $c }' | sort -g | awk '{ v[++n] = $1 } END {
    if (!n) { print "-"; exit }
    print (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'
}
bare=$(figures floor)

# The program's start as the host saw it, per run: the first call of each name its pages made before
# the page was drawn, the last script file served before the window was shown, the map and the
# frame; ms after the first script. Printed as medians, in their order.
timeline() { # kind
  for i in $(seq 1 "$runs"); do
    f=$results/$1-$i/probe.txt
    [[ -f $f ]] || continue
    awk '$1 == "first-script" && !fs { fs = $2 }
         ($1 == "window-shown" || $1 == "page-drawn") && $3 == "tasklark" && !($1 in at) { at[$1] = $2 }
         $1 == "call" && !drawn && !($3 in at) { at[$3] = $2; if ($3 == "window:show") shown = 1 }
         $1 == "served" && $3 ~ /[.]js$/ && !shown { at["last script served"] = $2 }
         $1 == "page-drawn" && $3 == "tasklark" { drawn = 1 }
         END { if (fs) for (n in at) { ms = sprintf("%.0f", (at[n] - fs) / 1e6); print n "\t" (ms == "-0" ? 0 : ms) } }' "$f"
  done
}

row() { # name column unit [goal as a ratio (1.25 when not given), or a note in place of the verdict;
      # "none": no ratio either]
  local a b ratio verdict goal=1.25
  [[ ${4:-} =~ ^[0-9.]+$ ]] && goal=$4 && set -- "$1" "$2" "$3"
  a=$(median "$2" <<<"$mine") b=$(median "$2" <<<"$floor")
  ratio=- verdict=
  if [[ $a != - && $b != - && ${4:-} != none ]]; then
    ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2fx", a / b }')
    verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r + 0 <= g + 0) ? "ok" : "over " g }')
  fi
  [[ $a == - ]] || a+=" $3"
  [[ $b == - ]] || b+=" $3"
  printf '%-28s %10s %10s %8s  %s | %s  %s\n' "$1" "$a" "$b" "${ratio}" \
    "$(cut -d' ' -f"$2" <<<"$mine" | paste -sd' ')" "$(cut -d' ' -f"$2" <<<"$floor" | paste -sd' ')" \
    "$([[ ${4:-} == none ]] && echo " " || echo "${4:-$verdict}")"
}

echo "start-up, median of $runs runs (Xvfb 1920x1080x24, $(command -v openbox >/dev/null && echo openbox || echo no window manager), dbus-run-session, fresh data folders; load average $(cut -d' ' -f1-3 /proc/loadavg))"
for count in $counts; do
  mine=$(figures "tasklark-$count") floor=$bare
  echo
  echo "$count to-dos, beside the bare window"
  printf '%-28s %10s %10s %8s %s\n' "" tasklark floor ratio " (per run: tasklark | floor)"
  row "exec to first script" 1 ms
  row "exec to window shown" 2 ms
  row "exec to page drawn" 7 ms 1.1
  row "PSS of the process tree" 3 MiB "$( ((count == 0)) && echo 1.15 || echo 1.25)"
  row "  exec to libraries loaded" 4 ms " "
  row "  exec to page loaded" 5 ms " "
  # The page shows our window itself once its start sequence ran; the floor's host shows its window at
  # once (a negative figure), so this one has no ratio to meet.
  row "  first script to shown" 6 ms none
  echo "  start as the host saw it (median ms after the first script):"
  steps=$(timeline "tasklark-$count")
  while IFS= read -r name; do
    printf '%s\t%s\n' "$(grep -F "$name"$'\t' <<<"$steps" | cut -f2 | median 1)" "$name"
  done < <(cut -f1 <<<"$steps" | sort -u) | sort -g | awk -F'\t' '{ printf "    %6s  %s\n", $1, $2 }'
  if ((count > 0)); then
    floor=$(figures "static-$count")
    echo "$count to-dos, beside the same DOM as static HTML in the same window"
    printf '%-28s %10s %10s %8s %s\n' "" tasklark static ratio " (per run: tasklark | static)"
    row "exec to page drawn" 7 ms 1.3
    row "PSS of the process tree" 3 MiB 1.2
  fi
  if ! grep -q . < <(cut -d' ' -f2 <<<"$mine" | grep -v '^-$'); then
    echo "tasklark: window not shown by the page"
  fi
  if ! grep -q . < <(cut -d' ' -f7 <<<"$mine" | grep -v '^-$'); then
    echo "tasklark: no frame with the page drawn in the shown window"
  fi
  if ! grep -q . < <(cut -d' ' -f1 <<<"$mine" | grep -v '^-$'); then
    echo "tasklark: no script message from the page during start-up"
  fi
done
echo "(runs in $results; each has probe.txt with the marks and pss.txt per process)"
