#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 16, ASan + UBSan) in build-fuzz/ and
# runs each of them for a bounded time, starting from the seed inputs under
# fuzz/corpus/<target>/ and with fuzz/<target>.dict as its dictionary, if
# there is one. New inputs go to a temporary directory that is removed at the
# end, unless TABULON_FUZZ_MERGE=1 asks to merge them back into fuzz/corpus/.
# A crashing input is copied to build-fuzz/crashes/.
#
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]
#   default: 60 seconds for each of config_fuzz link_fuzz names_fuzz model_text_fuzz
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(config_fuzz link_fuzz names_fuzz model_text_fuzz)

bash scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTABULON_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

work=$(mktemp -d /tmp/tabulon-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1

status=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  log="$work/$t.log"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  if (cd "$work" && "$root/build-fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
        "${dict[@]}" -artifact_prefix="$work/$t-" "$work/$t" "$root/fuzz/corpus/$t") >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    final=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    echo "fuzz $t: ok, $runs executions in ${seconds}s, $final"
  else
    status=1
    echo "fuzz $t: FAILED" >&2
    tail -n 40 "$log" >&2
    mkdir -p build-fuzz/crashes
    cp "$work/$t"-* build-fuzz/crashes/ 2>/dev/null || true
    echo "fuzz $t: crashing inputs copied to build-fuzz/crashes/" >&2
  fi
  if [ "${TABULON_FUZZ_MERGE:-0}" = 1 ]; then
    "$root/build-fuzz/fuzz/$t" -merge=1 "$root/fuzz/corpus/$t" "$work/$t" >/dev/null 2>&1 || true
  fi
done
exit $status
