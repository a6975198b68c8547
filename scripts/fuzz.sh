#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 16, ASan + UBSan) in build-fuzz/ and
# runs each of them for a bounded time, starting from the seed inputs under
# fuzz/corpus/<target>/ and with fuzz/<target>.dict as its dictionary, if
# there is one. New inputs go to a temporary directory that is removed at the
# end, unless TABULON_FUZZ_MERGE=1 asks to merge them back into fuzz/corpus/.
# A crashing input is copied to build-fuzz/crashes/.
#
# The target generated_schema is the longer variant of the generated-schema
# test: it builds build/ (the normal test build) and runs
# GeneratedSchemaTest round after round, each with a new seed and
# TABULON_GENERATED_TABLES tables (default 200), until the time is up. It
# uses the sandbox server of the environment (TABULON_TEST_SOCKET ...) or
# starts one of its own. TABULON_GENERATED_SEED sets the first seed.
#
# With TABULON_FUZZ_RUNS=N the pass is the same on every run: each libFuzzer
# target runs exactly N inputs from a fixed random seed over the committed
# corpus, and generated_schema runs one round from its fixed seed. This is
# the pass scripts/test.sh makes; the time-bounded random runs are for
# looking further. The fixed pass runs without address-space randomisation
# (setarch -R) and without libFuzzer's timed corpus reload: libFuzzer feeds
# the values of comparisons back into its mutations, and with randomised
# addresses, pointer comparisons would make every run take other paths.
#
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]
#   default: 60 seconds for each of config_fuzz link_fuzz names_fuzz model_text_fuzz
#   generated_schema
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(config_fuzz link_fuzz names_fuzz model_text_fuzz generated_schema)

bash scripts/setup.sh
if printf '%s\n' "${targets[@]}" | grep -qv '^generated_schema$'; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULON_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-fuzz -j "$(nproc)"
fi

work=$(mktemp -d /tmp/tabulon-fuzz.XXXXXX)
own_sandbox=""
cleanup() {
  if [ -n "$own_sandbox" ]; then bash scripts/mariadb-sandbox.sh stop "$own_sandbox" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1

# Rounds of the generated-schema test until `seconds` have passed.
generated_schema() {
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build -j "$(nproc)" --target tabulon mysql_tests
  if [ -z "${TABULON_TEST_SOCKET:-}" ]; then
    own_sandbox="$work/sandbox"
    eval "$(bash scripts/mariadb-sandbox.sh start "$own_sandbox")"
  fi
  # GORM is compiled once for all rounds.
  export TABULON_GOCACHE=${TABULON_GOCACHE:-$work/gocache}
  local first=${TABULON_GENERATED_SEED:-$(( $(date +%s) % 1000000 ))}
  [ -n "${TABULON_FUZZ_RUNS:-}" ] && first=${TABULON_GENERATED_SEED:-20240611}
  local seed=$first rounds=0 log="$work/generated_schema.log"
  local deadline=$(( SECONDS + seconds ))
  [ -n "${TABULON_FUZZ_RUNS:-}" ] && deadline=0
  while [ $rounds -eq 0 ] || [ $SECONDS -lt $deadline ]; do
    if ! TABULON_GENERATED_SEED=$seed TABULON_GENERATED_TABLES=${TABULON_GENERATED_TABLES:-200} \
        build/mysql_tests --gtest_filter='GeneratedSchemaTest.*' >"$log" 2>&1; then
      echo "fuzz generated_schema: FAILED with TABULON_GENERATED_SEED=$seed" >&2
      tail -n 60 "$log" >&2
      return 1
    fi
    seed=$(( seed + 1 ))
    rounds=$(( rounds + 1 ))
  done
  echo "fuzz generated_schema: ok, $rounds rounds of ${TABULON_GENERATED_TABLES:-200} tables," \
    "seeds $first to $(( seed - 1 ))"
}

# The fixed pass's addresses are the same on every run where the system
# lets a process turn randomisation off.
same_addresses=()
if [ -n "${TABULON_FUZZ_RUNS:-}" ]; then
  if setarch -R true 2>/dev/null; then
    same_addresses=(setarch -R)
  else
    echo "fuzz: setarch -R is refused here; the fixed pass may differ from run to run" >&2
  fi
fi

status=0
for t in "${targets[@]}"; do
  if [ "$t" = generated_schema ]; then
    generated_schema || status=1
    continue
  fi
  mkdir -p "$work/$t"
  log="$work/$t.log"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  bound=(-max_total_time="$seconds")
  fixed=()
  if [ -n "${TABULON_FUZZ_RUNS:-}" ]; then
    bound=(-runs="$TABULON_FUZZ_RUNS" -seed=1 -reload=0)
    fixed=("${same_addresses[@]}")
  fi
  if (cd "$work" && "${fixed[@]}" "$root/build-fuzz/fuzz/$t" "${bound[@]}" -print_final_stats=1 \
        "${dict[@]}" -artifact_prefix="$work/$t-" "$work/$t" "$root/fuzz/corpus/$t") >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    final=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    if [ -n "${TABULON_FUZZ_RUNS:-}" ]; then
      echo "fuzz $t: ok, $runs executions from seed 1, $final"
    else
      echo "fuzz $t: ok, $runs executions in ${seconds}s, $final"
    fi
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
