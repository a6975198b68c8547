#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, builds the normal and
# the sanitizer configuration, starts a throwaway MariaDB server, runs every
# CTest test in both builds, stops the server on every path, and ends with a
# short pass of every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

# Includes must follow the layering before anything is built.
bash scripts/module-graph.sh >/dev/null

jobs=$(nproc)
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DTABULON_SANITIZE=ON

sandbox=$(mktemp -d /tmp/tabulon-sandbox.XXXXXX)
cleanup() {
  bash scripts/mariadb-sandbox.sh stop "$sandbox" || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
eval "$(bash scripts/mariadb-sandbox.sh start "$sandbox")"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for dir in build build-asan; do
  echo "== ctest in $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 || status=1
done

# A short fuzz pass over every target; scripts/fuzz.sh runs longer ones.
echo "== fuzz"
bash scripts/fuzz.sh 25 || status=1
exit $status
