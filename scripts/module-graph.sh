#!/usr/bin/env bash
# Prints which module of src/ includes which, and fails when an include runs
# against the layering, from top to bottom:
#   main > run > config > output > model > schema > mysql > link > text > (src/*.hpp)
# A module may include itself and any module below it. Tests are left out:
# they may reach across layers to set up what they check.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case $1 in
    main) echo 10 ;; run) echo 9 ;; config) echo 8 ;; output) echo 7 ;; model) echo 6 ;; schema) echo 5 ;;
    mysql) echo 4 ;; link) echo 3 ;; text) echo 2 ;; base) echo 1 ;; *) echo 0 ;;
  esac
}
module_of() {
  case $1 in
    main.cpp) echo main ;;
    */*) echo "${1%%/*}" ;;
    *) echo base ;;
  esac
}

declare -A edges=()
bad=0
while IFS= read -r file; do
  from=$(module_of "$file")
  while IFS= read -r target; do
    to=$(module_of "$target")
    [ "$from" = "$to" ] && continue
    edges["$from -> $to"]=$(( ${edges["$from -> $to"]:-0} + 1 ))
    if [ "$(rank "$from")" -le "$(rank "$to")" ]; then
      echo "back-edge: $file includes $target" >&2
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.[ch]pp' ! -name '*_test.cpp' ! -path './mysql/compat/*' | sed 's#^\./##' | sort)

for edge in "${!edges[@]}"; do echo "$edge (${edges[$edge]})"; done | sort
if [ $bad -ne 0 ]; then
  echo "module graph: includes against the layering (see above)" >&2
  exit 1
fi
echo "module graph: ok"
