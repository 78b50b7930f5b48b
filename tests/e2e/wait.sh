# Sourced by the end-to-end scripts, also inside their virtual display (through $E2E_WAIT).
# Polls until the command succeeds, for at most the given seconds. On a loaded machine the program
# takes many seconds to show its window, so waits are for a state, bounded by the test's time limit.
wait_until() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
