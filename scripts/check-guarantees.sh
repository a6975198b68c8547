#!/usr/bin/env bash
# Checks that every test docs/guarantees.md names exists: a GoogleTest name
# (Suite.Name, or Suite.* for a whole suite) is defined by a TEST, TEST_F or
# TEST_P in the sources, and a *_fuzz name is a target under fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

sources=$(find src tests -name '*.cpp')
missing=0
while read -r name; do
  case $name in
    *_fuzz)
      [ -f "fuzz/$name.cpp" ] || { echo "guarantees: no fuzz target $name" >&2; missing=1; }
      ;;
    *.\*)
      suite=${name%.*}
      # shellcheck disable=SC2086
      grep -qE "TEST(_F|_P)?\($suite," $sources ||
        { echo "guarantees: no test suite $suite" >&2; missing=1; }
      ;;
    *)
      suite=${name%%.*}
      test=${name#*.}
      # shellcheck disable=SC2086
      grep -qE "TEST(_F|_P)?\($suite, *$test\)" $sources ||
        { echo "guarantees: no test $name" >&2; missing=1; }
      ;;
  esac
done < <(grep -oE '`([A-Z][A-Za-z0-9_]*\.[A-Za-z0-9_*]+|[a-z_]+_fuzz)`' docs/guarantees.md | tr -d '`' | sort -u)
exit $missing
