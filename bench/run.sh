#!/usr/bin/env bash
# Measures tabulon against the network floor, after scripts/setup.sh:
#
#   bench/run.sh
#
# Builds the release binary and the floor program (build-bench/), starts a
# throwaway MariaDB server, loads one schema per size (12 columns per table,
# bench/generate_schema.sh) and, for each size, runs every program BENCH_RUNS
# times, interleaved, under /usr/bin/time:
#   tabulon  generating every table, over TCP and over the unix socket;
#   floor    bench/floor.cpp: the listing, then per table a fresh connection
#            and the prepared column query, reading every row; nothing else;
#   single   the lower bound: one connection, one query over
#            INFORMATION_SCHEMA.COLUMNS for the whole schema.
# It prints one table of medians (wall, ms per table, user and system CPU,
# peak RSS, wall time relative to the floor), then the targets: the ratio,
# tabulon's own CPU per table, RSS growth, a run of the largest size under
# "ulimit -n 64" and, with BENCH_VALGRIND=1, a run of the smallest size under
# valgrind's leak checker. The report is also saved as bench/out/latest.txt.
#
# Environment:
#   BENCH_SIZES     table counts (default "100 1000 10000")
#   BENCH_RUNS      runs per program and transport (default 3)
#   BENCH_VALGRIND  1 to add the valgrind run (default 0)
#   BENCH_TABULON   a tabulon binary to measure instead of the one built here,
#                   for example an older build to compare against
#
# The sandbox server is stopped and every temporary file removed on every
# way out, including Ctrl-C.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

read -ra sizes <<<"${BENCH_SIZES:-100 1000 10000}"
runs=${BENCH_RUNS:-3}
use_valgrind=${BENCH_VALGRIND:-0}

[ ${#sizes[@]} -gt 0 ] || { echo "bench: BENCH_SIZES is empty" >&2; exit 2; }
for s in "${sizes[@]}"; do
  [[ $s =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_SIZES must be positive integers" >&2; exit 2; }
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_RUNS must be a positive integer" >&2; exit 2; }
for tool in cmake ninja mariadb mariadbd /usr/bin/time awk; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "bench: $tool not found; run scripts/setup.sh first" >&2
    exit 1
  fi
done
if [ "$use_valgrind" = 1 ] && ! command -v valgrind >/dev/null 2>&1; then
  echo "bench: valgrind not found; run scripts/setup.sh first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tabulon-bench.XXXXXX")
sandbox=$work/sandbox
cleanup() {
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

# --- build -------------------------------------------------------------------
t0=$(now)
say "building (build-bench/, Release)"
if ! { cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_BENCH=ON \
         -DBUILD_TESTING=OFF && cmake --build build-bench -j2; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
tabulon=${BENCH_TABULON:-$root/build-bench/tabulon}
[ -x "$tabulon" ] || { say "$tabulon is not an executable"; exit 1; }
tabulon=$(realpath "$tabulon")
floor=$root/build-bench/bench/tabulon_floor
took "build" "$t0"

# --- server --------------------------------------------------------------------
t0=$(now)
# One shared system tablespace makes creating thousands of tables much faster
# than one file per table; the metadata queries do not care.
# The sandbox picks a random port that no server listens on, but a client
# connection may hold it as its own local port (thousands of connections per
# run), and then the server cannot bind it: try again with another port.
for attempt in 1 2 3; do
  if SANDBOX_EXTRA_ARGS="--innodb-file-per-table=OFF" \
    bash scripts/mariadb-sandbox.sh start "$sandbox" >"$work/sandbox.env" 2>"$work/sandbox.err"; then
    break
  fi
  [ "$attempt" -lt 3 ] || { cat "$work/sandbox.err" >&2; exit 1; }
  say "server did not start ($(grep -m 1 'ERROR' "$sandbox/error.log" | cut -c 1-80)); trying again"
  bash scripts/mariadb-sandbox.sh stop "$sandbox" >/dev/null 2>&1 || true
done
# shellcheck disable=SC1091
. "$work/sandbox.env"
sock=$TABULON_TEST_SOCKET
port=$TABULON_TEST_PORT
user=$TABULON_TEST_USER
password=$TABULON_TEST_PASSWORD
took "server start" "$t0"

# --- measuring -------------------------------------------------------------------
mkdir -p "$work/m"

count_go_files() { find "$1" -name '*.go' 2>/dev/null | wc -l || true; }

# Runs one program once and appends "wall user sys rss_kib status check" to
# the program's record file.
#   measure RECORD DIR KIND -- COMMAND...
# KIND tabulon: the check is the number of files written to DIR/out.
# KIND floor:   the check is the number of tables the floor read.
# /usr/bin/time gives the peak RSS; its times have only hundredths of a
# second, so wall and CPU time come from bash's own timer (milliseconds),
# which also counts the few hundred microseconds of /usr/bin/time itself.
measure() {
  local record=$1 dir=$2 kind=$3
  shift 4
  local status=0 check
  rm -rf "$dir/out"
  # No exec here: bash's timer is printed by the shell that runs the command.
  (
    cd "$dir" && TIMEFORMAT='%3R %3U %3S'
    { time /usr/bin/time -f "%M" -o "$dir/rss.txt" "$@" >"$dir/stdout" 2>"$dir/stderr"; } \
      2>"$dir/time.txt"
  ) || status=$?
  if [ "$kind" = tabulon ]; then
    check=$(count_go_files "$dir/out")
  else
    check=$(awk '$1 == "tables" { print $2 }' "$dir/stdout")
    [ -n "$check" ] || check=0
  fi
  # /usr/bin/time writes a note before its figure when the program fails.
  echo "$(tail -n 1 "$dir/time.txt") $(tail -n 1 "$dir/rss.txt") $status $check" >>"$record"
}

write_config() {  # DIR SCHEMA LINK
  mkdir -p "$1"
  cat >"$1/tabulon.json" <<JSON
{
  "db_list": [
    {
      "pkg": "model",
      "link": "$3",
      "db_name": "$2",
      "table": [],
      "const": "BenchDb"
    }
  ],
  "output_dir": "$1/out",
  "module_name": "example/app"
}
JSON
}

load_schema() {  # TABLES SCHEMA
  bench/generate_schema.sh "$1" "$2" | mariadb --no-defaults -uroot --socket="$sock"
  local got
  got=$(mariadb --no-defaults -uroot --socket="$sock" -N -e \
    "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = '$2'")
  [ "$got" = "$1" ] || { say "schema $2 has $got tables, not $1"; exit 1; }
}

programs=(tabulon floor single)
transports=(tcp unix)
for n in "${sizes[@]}"; do
  schema=bench_$n
  t0=$(now)
  say "loading $n tables into $schema"
  load_schema "$n" "$schema"
  took "load $n tables" "$t0"

  write_config "$work/$n/tcp" "$schema" "$user:$password@tcp(127.0.0.1:$port)/$schema"
  write_config "$work/$n/unix" "$schema" "$user:$password@unix($sock)/$schema"
  mkdir -p "$work/$n/floor" "$work/$n/single"

  # Reads every table definition once so that the first timed run does not
  # pay for a cold cache alone.
  "$floor" --socket "$sock" --user "$user" --password "$password" --db "$schema" --single \
    >/dev/null

  t0=$(now)
  for r in $(seq 1 "$runs"); do
    say "$n tables: run $r of $runs"
    for tr in "${transports[@]}"; do
      if [ "$tr" = tcp ]; then
        target=(--host 127.0.0.1 --port "$port")
      else
        target=(--socket "$sock")
      fi
      measure "$work/m/$n.$tr.tabulon" "$work/$n/$tr" tabulon -- "$tabulon"
      measure "$work/m/$n.$tr.floor" "$work/$n/floor" floor -- \
        "$floor" "${target[@]}" --user "$user" --password "$password" --db "$schema"
      measure "$work/m/$n.$tr.single" "$work/$n/single" floor -- \
        "$floor" "${target[@]}" --user "$user" --password "$password" --db "$schema" --single
    done
  done
  took "measure $n tables ($runs runs)" "$t0"
done

# --- file descriptors and leaks ----------------------------------------------------
largest=$(printf '%s\n' "${sizes[@]}" | sort -n | tail -n 1)
smallest=$(printf '%s\n' "${sizes[@]}" | sort -n | head -n 1)

t0=$(now)
say "$largest tables under ulimit -n 64"
dir=$work/$largest/tcp
rm -rf "$dir/out"
fd_status=0
(ulimit -n 64 && cd "$dir" && exec "$tabulon") >"$dir/stdout" 2>"$dir/stderr" || fd_status=$?
fd_files=$(count_go_files "$dir/out")
fd_detail=$(grep -m 1 -v '^$' "$dir/stderr" | cut -c 1-100 || true)
took "ulimit -n 64 run ($largest tables)" "$t0"

vg_line=""
if [ "$use_valgrind" = 1 ]; then
  t0=$(now)
  say "$smallest tables under valgrind"
  dir=$work/$smallest/unix
  rm -rf "$dir/out"
  vg_status=0
  (cd "$dir" && exec valgrind --leak-check=full --error-exitcode=9 \
    --log-file="$work/valgrind.log" "$tabulon") >/dev/null 2>&1 || vg_status=$?
  lost=$(awk '/definitely lost:|indirectly lost:|possibly lost:/ { sub(/^==[0-9]+== +/, ""); printf "%s%s", sep, $0; sep = "; " }' \
    "$work/valgrind.log")
  errors=$(awk '/ERROR SUMMARY:/ { print $4 }' "$work/valgrind.log" | tail -n 1)
  vg_files=$(count_go_files "$dir/out")
  if [ "$vg_status" = 0 ] && [ "$vg_files" = "$smallest" ] && [ "$errors" = 0 ]; then
    vg_verdict=pass
  else
    vg_verdict=FAIL
  fi
  vg_line="valgrind, $smallest tables: $vg_verdict (exit $vg_status, $vg_files/$smallest files, ${errors:-?} errors; ${lost:-no leaks reported})"
  took "valgrind run ($smallest tables)" "$t0"
fi

# --- report --------------------------------------------------------------------------
# Median of one field of a record file (the mean of the middle two for an
# even count).
median() {  # FILE FIELD
  awk -v f="$2" '{ print $f }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The number of runs in a record file that failed or missed tables.
failed_runs() {  # FILE TABLES
  awk -v n="$2" '$5 != 0 || $6 != n { c++ } END { print c + 0 }' "$1"
}

# "pass" or "FAIL" for a condition written in awk, or "n/a" when tabulon's
# own runs failed, which makes its figures meaningless.
verdict() {  # OK_FLAG AWK_CONDITION VAR=VALUE...
  local ok=$1 cond=$2
  shift 2
  if [ "$ok" != 1 ]; then
    echo "n/a, tabulon failed"
    return
  fi
  local vars=()
  for a in "$@"; do vars+=(-v "$a"); done
  awk "${vars[@]}" "BEGIN { print ($cond) ? \"pass\" : \"FAIL\" }"
}

report() {
  echo "tabulon benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)," \
    "$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), Linux $(uname -r)"
  echo "server: $("$(command -v mariadbd || echo /usr/sbin/mariadbd)" --version | awk '{ print $3 }')," \
    "client library: libmariadb $(pkg-config --modversion libmariadb 2>/dev/null || echo '?')"
  echo "tabulon: $tabulon"
  echo "medians of $runs runs; RSS is the peak resident set; 'vs floor' is wall time / floor's wall time"
  echo
  printf '%7s %-9s %-8s %9s %9s %8s %8s %8s %8s  %s\n' \
    tables transport program "wall s" "ms/table" "user s" "sys s" "RSS MiB" "vs floor" check
  local n tr p f wall user sys rss floor_wall ratio check bad
  for n in "${sizes[@]}"; do
    for tr in "${transports[@]}"; do
      floor_wall=$(median "$work/m/$n.$tr.floor" 1)
      for p in "${programs[@]}"; do
        f=$work/m/$n.$tr.$p
        wall=$(median "$f" 1)
        user=$(median "$f" 2)
        sys=$(median "$f" 3)
        rss=$(median "$f" 4)
        ratio=$(awk -v a="$wall" -v b="$floor_wall" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
        # A run counts only when it exited 0 and covered every table.
        bad=$(failed_runs "$f" "$n")
        if [ "$bad" = 0 ]; then
          check=ok
        else
          check="FAILED $bad/$runs runs, $(awk -v n="$n" '$5 != 0 || $6 != n { print "exit " $5 ", " $6 "/" n " tables"; exit }' "$f")"
        fi
        printf '%7s %-9s %-8s %9.3f %9.3f %8.3f %8.3f %8.1f %8s  %s\n' \
          "$n" "$tr" "$p" "$wall" "$(awk -v w="$wall" -v n="$n" 'BEGIN { print w * 1000 / n }')" \
          "$user" "$sys" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$ratio" "$check"
      done
    done
  done

  echo
  echo "targets (tabulon):"
  local own ok ok_small ok_large v
  for n in "${sizes[@]}"; do
    for tr in "${transports[@]}"; do
      ok=0
      [ "$(failed_runs "$work/m/$n.$tr.tabulon" "$n")" = 0 ] && ok=1
      ratio=$(awk -v a="$(median "$work/m/$n.$tr.tabulon" 1)" -v b="$(median "$work/m/$n.$tr.floor" 1)" \
        'BEGIN { printf "%.2f", a / b }')
      own=$(awk -v a="$(median "$work/m/$n.$tr.tabulon" 2)" -v b="$(median "$work/m/$n.$tr.floor" 2)" \
        -v n="$n" 'BEGIN { printf "%.0f", (a - b) * 1e6 / n }')
      if [ "$n" -ge 1000 ]; then
        v=$(verdict "$ok" 'r <= 1.10' r="$ratio")
        printf '  %6s %-5s wall ratio %5s (<= 1.10: %s)' "$n" "$tr" "$ratio" "$v"
      else
        printf '  %6s %-5s wall ratio %5s (no target)' "$n" "$tr" "$ratio"
      fi
      printf ', own user CPU %5s us/table (< 50: %s)\n' "$own" "$(verdict "$ok" 'c < 50' c="$own")"
    done
  done
  local rss_small rss_large
  for tr in "${transports[@]}"; do
    ok_small=0 ok_large=0
    [ "$(failed_runs "$work/m/$smallest.$tr.tabulon" "$smallest")" = 0 ] && ok_small=1
    [ "$(failed_runs "$work/m/$largest.$tr.tabulon" "$largest")" = 0 ] && ok_large=1
    rss_small=$(median "$work/m/$smallest.$tr.tabulon" 4)
    rss_large=$(median "$work/m/$largest.$tr.tabulon" 4)
    printf '  peak RSS %-5s %.1f MiB at %d tables (< 16: %s), %.1f MiB at %d (within 10%%: %s)\n' \
      "$tr" "$(awk -v k="$rss_large" 'BEGIN { print k / 1024 }')" "$largest" \
      "$(verdict "$ok_large" 'l < 16384' l="$rss_large")" \
      "$(awk -v k="$rss_small" 'BEGIN { print k / 1024 }')" "$smallest" \
      "$(verdict "$((ok_small & ok_large))" 'l <= s * 1.10' l="$rss_large" s="$rss_small")"
  done
  if [ "$fd_status" = 0 ] && [ "$fd_files" = "$largest" ]; then
    v=pass
  else
    v=FAIL
  fi
  echo "  ulimit -n 64, $largest tables over tcp: $v (exit $fd_status, $fd_files/$largest files${fd_detail:+; stderr: $fd_detail})"
  if [ -n "$vg_line" ]; then
    echo "  $vg_line"
  else
    echo "  valgrind: not run (BENCH_VALGRIND=1 adds it)"
  fi
  echo
  echo "steps:"
  printf '  %s\n' "${steps[@]}"
}

took "total" "$bench_start"
mkdir -p bench/out
report | tee bench/out/latest.txt
