#!/usr/bin/env bash
# One start-up measurement, run inside a fresh virtual display and session bus (see startup.sh): starts
# the window manager, then the program with the probe preloaded and fresh home and data folders, waits
# for its marks, lets it settle, sums the PSS of its process tree and ends it.
# Usage: one-run.sh <program> <probe.so> <folder> <window title> <settle seconds> [data seed] [argument]
# A data seed is a folder copied into the fresh data folder first; the argument is given to the program.
# Writes <folder>/result.txt: "start loaded load-finished first-script window-shown page-drawn" (ns,
# "-" when absent) and "pss <KiB> <processes>"; <folder>/pss.txt has the figure of each process.
set -uo pipefail
program=$1 probe=$2 dir=$3 title=$4 settle=$5 seed=${6:-} argument=${7:-}
export LC_ALL=C
rm -rf "$dir" && mkdir -p "$dir/home" "$dir/data"
[[ -n $seed ]] && cp -a "$seed/." "$dir/data/"
export HOME=$dir/home XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache
unset XDG_RUNTIME_DIR

wm=
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

marks=$dir/probe.txt
(
  export LD_PRELOAD=$probe TASKLARK_BENCH_PROBE=$marks
  TASKLARK_BENCH_T0=$EPOCHREALTIME exec "$program" ${argument:+"$argument"}
) 2>"$dir/stderr.txt" >"$dir/stdout.txt" &
pid=$!

# window-shown and page-drawn name their window; only the measured window's count.
mark() { awk -v m="$1" -v t="$title" '
  $1 == m && (m !~ /^(window-shown|page-drawn)$/ || $0 == m " " $2 " " t) { print $2; exit }' \
  "$marks" 2>/dev/null; }

# Wait for the page's first script, the shown window and its first frame with the page drawn; once
# the page has loaded, give the rest a few seconds at most.
loaded_at=
for i in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  [[ -n $(mark first-script) && -n $(mark window-shown) && -n $(mark page-drawn) ]] && break
  if [[ -z $loaded_at && -n $(mark load-finished) ]]; then loaded_at=$i; fi
  [[ -n $loaded_at ]] && ((i - loaded_at > 100)) && break
  sleep 0.05
done
sleep "$settle"

# The process tree: the program and every descendant (WebKit's web and network processes, bwrap).
tree_pss() { # writes pss.txt, sets total and count
  local tree p kib
  tree=$(ps -e -o pid=,ppid= | awk -v root="$pid" '
    { parent[$1] = $2; ids[NR] = $1 }
    END {
      keep[root] = 1; changed = 1
      while (changed) { changed = 0
        for (i in ids) { p = ids[i]; if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; changed = 1 } } }
      for (p in keep) print p
    }')
  total=0 count=0
  : >"$dir/pss.txt"
  for p in $tree; do
    kib=$(awk '/^Pss:/ { print $2 }' "/proc/$p/smaps_rollup" 2>/dev/null) || continue
    [[ -n $kib ]] || continue
    echo "$p $(tr -d '\n' <"/proc/$p/comm") $kib" >>"$dir/pss.txt"
    total=$((total + kib)) count=$((count + 1))
  done
}
# A long list is still drawn in slices after its first frame: the figure is taken once the memory
# has stopped growing (two samples half a second apart within 1 %), for ten seconds at most.
tree_pss
for _ in $(seq 20); do
  before=$total
  sleep 0.5
  tree_pss
  ((total - before < total / 100 && before - total < total / 100)) && break
done
kill -0 "$pid" 2>/dev/null || total=0 # it died: no figure

{
  for m in start loaded load-finished first-script window-shown page-drawn; do
    v=$(mark "$m")
    printf '%s ' "${v:--}"
  done
  echo
  echo "pss $total $count"
} >"$dir/result.txt"

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[[ -n $wm ]] && kill "$wm" 2>/dev/null
exit 0
