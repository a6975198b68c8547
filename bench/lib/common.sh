# shellcheck shell=bash
# Sourced by bench/run.sh: the work directory, clean-up on every way out, progress lines and step times.

work=$(mktemp -d "${TMPDIR:-/tmp}/tabulon-bench.XXXXXX")
sandbox=$work/sandbox
# The relays still running; a stopped one leaves the list at once, so that
# its process id, which the system may hand out again, is never signalled.
relay_pids=()
# Stops one relay started by start_relay; it prints its summary on the way out.
stop_relay() {  # PID
  local keep=() pid
  for pid in "${relay_pids[@]}"; do
    [ "$pid" = "$1" ] || keep+=("$pid")
  done
  relay_pids=("${keep[@]}")
  # Only a relay this shell still knows as running: one that stopped by
  # itself has been reaped already.
  if jobs -pr | grep -qx "$1"; then kill "$1" 2>/dev/null || true; fi
  wait "$1" 2>/dev/null || true
}
cleanup() {
  while [ ${#relay_pids[@]} -gt 0 ]; do stop_relay "${relay_pids[0]}"; done
  bash "$root/scripts/mariadb-sandbox.sh" stop "$sandbox" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say() { echo "bench: $*" >&2; }
now() { date +%s.%N; }
steps=()
# Records how long a step took, for the summary at the end.
took() {  # name start
  local secs
  secs=$(awk -v a="$2" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
  steps+=("$(printf '%-34s %8s s' "$1" "$secs")")
  say "$1: ${secs} s"
}
bench_start=$(now)
load_at_start=$(cut -d ' ' -f 1-3 /proc/loadavg)
