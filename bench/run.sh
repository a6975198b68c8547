#!/usr/bin/env bash
# Measures tabulon against the network floor, after scripts/setup.sh:
#
#   bench/run.sh
#
# Builds the release binary, the floor program and the delay relay
# (build-bench/), starts a throwaway MariaDB server pair (one plain, one with
# TLS), loads the schemas it needs (12 columns per table,
# bench/generate_schema.sh) and runs up to four parts, all interleaved
# BENCH_RUNS times and timed under /usr/bin/time:
#
# local   for each of BENCH_SIZES, over TCP and over the unix socket:
#           tabulon  generating every table;
#           floor    bench/floor.cpp: the listing, then per table a fresh
#                    connection and the prepared column query, reading every
#                    row; nothing else;
#           single   the lower bound: one connection, one query over
#                    INFORMATION_SCHEMA.COLUMNS for the whole schema;
#         then a run of the largest size under "ulimit -n 64" and, with
#         BENCH_VALGRIND=1, a run of the smallest size under valgrind's leak
#         checker.
# remote  tabulon and the floor over TCP through bench/delay_relay.cpp, which
#         holds every chunk BENCH_DELAY_US in each direction (and opens the
#         server connection after the time a TCP handshake takes), so a round
#         trip costs about twice that: a server across a network.
# tls     on the TLS server, over TCP, on loopback and through the relay:
#         tabulon without TLS and with tls=skip-verify, tls=preferred and
#         tls=true (the sandbox CA, given as SSL_CERT_FILE; the other runs get
#         neither SSL_CERT_FILE nor SSL_CERT_DIR, so they see the system's
#         defaults), and tls=true with the system's store (bundle and hashed
#         directory) and the sandbox CA in a second directory ("true-system").
# tlsrss  one run of each TLS choice at the smallest and the largest of
#         BENCH_SIZES on loopback, for peak RSS (slow while TLS set-up is).
# jobs    tabulon without --jobs, with --jobs 1 and with --jobs 8: on loopback
#         (BENCH_JOBS_TABLES), through the relay at BENCH_DELAY_US
#         (BENCH_JOBS_TABLES) and at BENCH_JOBS_FAR_DELAY_US
#         (BENCH_JOBS_FAR_TABLES); then one run with --jobs 8 at
#         BENCH_JOBS_RSS_TABLES on loopback, for peak RSS.
# instr   instructions per table under valgrind's callgrind: tabulon and the
#         floor over TCP and the socket, tabulon with tls=skip-verify and
#         tls=true; each as (count at N tables - count at an empty schema) / N;
#         then, from the same runs and one more with tls=true and the system's
#         trust store, the bundle reads and certificates stored per TLS
#         connection.
#
# It prints tables of medians (wall, ms per table, user and system CPU, peak
# RSS, wall time relative to the floor or to the run without TLS), the
# instruction counts, then the targets with pass/FAIL. The report is also
# saved as bench/out/latest.txt.
#
# Environment:
#   BENCH_ONLY              the parts to run, comma-separated (default
#                           "local,remote,tls,tlsrss,jobs,instr,style");
#                           "remote,tls" gives the remote and TLS rows quickly
#   BENCH_SIZES             table counts of the local part and the ends of
#                           the RSS checks (default "100 1000 10000")
#   BENCH_RUNS              runs per program and setting (default 3)
#   BENCH_REMOTE_TABLES     tables of the remote part (default 1000)
#   BENCH_STYLE_TABLES      tables of the style part, which times the
#                           idiomatic style against the classic one
#                           (default 1000)
#   BENCH_DELAY_US          the relay's delay each way in microseconds
#                           (default 500, about 1 ms round trip)
#   BENCH_TLS_TABLES        tables of the timed TLS runs (default 100)
#   BENCH_JOBS_TABLES       tables of the --jobs runs on loopback and at
#                           BENCH_DELAY_US (default 1000)
#   BENCH_JOBS_FAR_TABLES   tables of the --jobs runs at BENCH_JOBS_FAR_DELAY_US
#                           (default 300)
#   BENCH_JOBS_FAR_DELAY_US the far relay's delay each way (default 10000,
#                           about 20 ms round trip)
#   BENCH_JOBS_RSS_TABLES   tables of the --jobs 8 peak-RSS run (default 10000)
#   BENCH_INSTR_TABLES      tables of the instruction counts (default 100)
#   BENCH_INSTR_TLS_TABLES  tables of the instruction counts with TLS
#                           (default 5; callgrind is slow on TLS set-up)
#   BENCH_VALGRIND          1 to add the leak-check run (default 0)
#   BENCH_TABULON           a tabulon binary to measure instead of the one
#                           built here, for example an older build to compare
#                           against
#
# The servers and every relay are stopped and every temporary file removed on
# every way out, including Ctrl-C; a relay also stops by itself when this
# script dies.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

read -ra sizes <<<"${BENCH_SIZES:-100 1000 10000}"
runs=${BENCH_RUNS:-3}
use_valgrind=${BENCH_VALGRIND:-0}
remote_tables=${BENCH_REMOTE_TABLES:-1000}
style_tables=${BENCH_STYLE_TABLES:-1000}
delay_us=${BENCH_DELAY_US:-500}
tls_tables=${BENCH_TLS_TABLES:-100}
jobs_tables=${BENCH_JOBS_TABLES:-1000}
jobs_far_tables=${BENCH_JOBS_FAR_TABLES:-300}
jobs_far_delay_us=${BENCH_JOBS_FAR_DELAY_US:-10000}
jobs_rss_tables=${BENCH_JOBS_RSS_TABLES:-10000}
instr_tables=${BENCH_INSTR_TABLES:-100}
instr_tls_tables=${BENCH_INSTR_TLS_TABLES:-5}

fail_usage() { echo "bench: $*" >&2; exit 2; }
declare -A part=()
IFS=, read -ra only <<<"${BENCH_ONLY:-local,remote,tls,tlsrss,jobs,instr,style}"
for p in "${only[@]}"; do
  case $p in
    local | remote | tls | tlsrss | jobs | instr | style) part[$p]=1 ;;
    *) fail_usage "BENCH_ONLY takes local, remote, tls, tlsrss, jobs, instr and style, comma-separated, not '$p'" ;;
  esac
done
[ ${#part[@]} -gt 0 ] || fail_usage "BENCH_ONLY names no part"
runs_part() { [ -n "${part[$1]:-}" ]; }

[ ${#sizes[@]} -gt 0 ] || fail_usage "BENCH_SIZES is empty"
for s in "${sizes[@]}"; do
  [[ $s =~ ^[1-9][0-9]*$ ]] || fail_usage "BENCH_SIZES must be positive integers"
done
check_count() {  # NAME VALUE
  [[ $2 =~ ^[1-9][0-9]*$ ]] || fail_usage "$1 must be a positive integer"
}
check_count BENCH_RUNS "$runs"
check_count BENCH_REMOTE_TABLES "$remote_tables"
check_count BENCH_TLS_TABLES "$tls_tables"
check_count BENCH_JOBS_TABLES "$jobs_tables"
check_count BENCH_JOBS_FAR_TABLES "$jobs_far_tables"
check_count BENCH_JOBS_RSS_TABLES "$jobs_rss_tables"
check_count BENCH_INSTR_TABLES "$instr_tables"
check_count BENCH_INSTR_TLS_TABLES "$instr_tls_tables"
for d in "BENCH_DELAY_US=$delay_us" "BENCH_JOBS_FAR_DELAY_US=$jobs_far_delay_us"; do
  if ! [[ ${d#*=} =~ ^[0-9]+$ ]] || [ "${d#*=}" -gt 1000000 ]; then
    fail_usage "${d%%=*} must be a whole number of microseconds up to 1000000"
  fi
done
for tool in cmake ninja mariadb mariadbd /usr/bin/time awk; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "bench: $tool not found; run scripts/setup.sh first" >&2
    exit 1
  fi
done
if { [ "$use_valgrind" = 1 ] && runs_part local; } || runs_part instr; then
  if ! command -v valgrind >/dev/null 2>&1; then
    echo "bench: valgrind not found; run scripts/setup.sh first" >&2
    exit 1
  fi
fi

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
relay=$root/build-bench/bench/tabulon_delay_relay
took "build" "$t0"

# --- servers -------------------------------------------------------------------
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
  say "server did not start ($(cat "$sandbox"/*error.log 2>/dev/null | grep -m 1 'ERROR' | cut -c 1-80)); trying again"
  bash scripts/mariadb-sandbox.sh stop "$sandbox" >/dev/null 2>&1 || true
done
# shellcheck disable=SC1091
. "$work/sandbox.env"
sock=$TABULON_TEST_SOCKET
port=$TABULON_TEST_PORT
user=$TABULON_TEST_USER
password=$TABULON_TEST_PASSWORD
tls_sock=$TABULON_TEST_TLS_SOCKET
tls_port=$TABULON_TEST_TLS_PORT
tls_ca=$TABULON_TEST_TLS_CA
took "server start" "$t0"

# --- helpers ---------------------------------------------------------------------
mkdir -p "$work/m"

count_go_files() { find "$1" -name '*.go' 2>/dev/null | wc -l || true; }

# The check of one run: for KIND tabulon the number of files written to
# DIR/out, for KIND floor the number of tables the floor read.
run_check() {  # DIR KIND
  local check
  if [ "$2" = tabulon ]; then
    count_go_files "$1/out"
  else
    check=$(awk '$1 == "tables" { print $2 }' "$1/stdout")
    echo "${check:-0}"
  fi
}

# Runs one program once and appends "wall user sys rss_kib status check" to
# the program's record file.
#   measure RECORD DIR KIND [ENV_ARG...] -- COMMAND...
# ENV_ARGs (-u VAR first, then VAR=VALUE) go to env(1) in front of the
# command; without them the command runs directly. See run_check for KIND.
# /usr/bin/time gives the peak RSS; its times have only hundredths of a
# second, so wall and CPU time come from bash's own timer (milliseconds),
# which also counts the few hundred microseconds of /usr/bin/time itself.
measure() {
  local record=$1 dir=$2 kind=$3
  shift 3
  local env_args=()
  while [ "$1" != -- ]; do
    env_args+=("$1")
    shift
  done
  shift
  [ ${#env_args[@]} -eq 0 ] || set -- env "${env_args[@]}" "$@"
  local status=0
  rm -rf "$dir/out"
  # No exec here: bash's timer is printed by the shell that runs the command.
  (
    cd "$dir" && TIMEFORMAT='%3R %3U %3S'
    { time /usr/bin/time -f "%M" -o "$dir/rss.txt" "$@" >"$dir/stdout" 2>"$dir/stderr"; } \
      2>"$dir/time.txt"
  ) || status=$?
  # /usr/bin/time writes a note before its figure when the program fails.
  echo "$(tail -n 1 "$dir/time.txt") $(tail -n 1 "$dir/rss.txt") $status $(run_check "$dir" "$kind")" \
    >>"$record"
}

# Runs one program once under callgrind and appends "instructions status
# check" to the record file.
#   count_instructions RECORD DIR KIND [ENV_ARG...] -- COMMAND...
count_instructions() {
  local record=$1 dir=$2 kind=$3
  shift 3
  local env_args=()
  while [ "$1" != -- ]; do
    env_args+=("$1")
    shift
  done
  shift
  local status=0 count
  rm -rf "$dir/out" "$dir/callgrind.out"
  (cd "$dir" && exec env "${env_args[@]}" valgrind --tool=callgrind \
    --callgrind-out-file="$dir/callgrind.out" "$@") >"$dir/stdout" 2>"$dir/valgrind.log" ||
    status=$?
  count=$(awk '$1 == "summary:" { print $2 }' "$dir/callgrind.out" 2>/dev/null || true)
  echo "${count:-0} $status $(run_check "$dir" "$kind")" >>"$record"
}

write_config() {  # DIR SCHEMA LINK [STYLE]
  mkdir -p "$1"
  cat >"$1/tabulon.json" <<JSON
{
  "style": "${4:-classic}",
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

# Loads bench_TABLES into the server behind SOCKET once, then reads every
# table definition once so that the first timed run does not pay for a cold
# cache alone.
declare -A loaded=()
load_schema() {  # SOCKET TABLES
  local schema=bench_$2
  [ -z "${loaded[$1:$schema]:-}" ] || return 0
  local t0
  t0=$(now)
  say "loading $2 tables into $schema ($(basename "$1"))"
  bench/generate_schema.sh "$2" "$schema" | mariadb --no-defaults -uroot --socket="$1"
  local got
  got=$(mariadb --no-defaults -uroot --socket="$1" -N -e \
    "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = '$schema'")
  [ "$got" = "$2" ] || { say "schema $schema has $got tables, not $2"; exit 1; }
  "$floor" --socket "$1" --user "$user" --password "$password" --db "$schema" --single >/dev/null
  loaded[$1:$schema]=1
  took "load $2 tables ($(basename "$1"))" "$t0"
}

# Starts a delay relay in front of 127.0.0.1:TARGET_PORT and sets relay_port
# and relay_pid; NAME names its files; DELAY_US defaults to BENCH_DELAY_US.
# It runs as a child of this shell (not of a subshell), so that it stops by
# itself when this script dies.
start_relay() {  # TARGET_PORT NAME [DELAY_US]
  local out=$work/relay.$2.out
  "$relay" --target "127.0.0.1:$1" --delay-us "${3:-$delay_us}" --idle-exit 1800 \
    --max-lifetime 43200 >"$out" 2>"$work/relay.$2.err" &
  relay_pid=$!
  relay_pids+=("$relay_pid")
  relay_port=""
  for _ in $(seq 1 100); do
    relay_port=$(awk '$1 == "port" { print $2 }' "$out")
    [ -z "$relay_port" ] || return 0
    kill -0 "$relay_pid" 2>/dev/null || break
    sleep 0.05
  done
  say "the delay relay did not start: $(cat "$work/relay.$2.err")"
  exit 1
}

largest=$(printf '%s\n' "${sizes[@]}" | sort -n | tail -n 1)
smallest=$(printf '%s\n' "${sizes[@]}" | sort -n | head -n 1)
tls_choices=(skip-verify preferred true)
# The timed TLS runs add verified TLS with the system's own store:
# "true-system" is tls=true with the system bundle and hashed directory in
# force, the sandbox CA beside them in a directory of its own.
tls_timed_choices=("${tls_choices[@]}" true-system)
ca_dir=$work/ca-hashed
mkdir -p "$ca_dir"
cp "$tls_ca" "$ca_dir/$(openssl x509 -hash -noout -in "$tls_ca").0"
system_cert_dir=$(openssl version -d | sed 's/^OPENSSLDIR: "\(.*\)"$/\1/')/certs

# Sets tls_env to the env(1) arguments of a run with TLS choice CHOICE
# ("none" for no TLS): the sandbox CA for verified TLS, no certificate
# settings otherwise.
set_tls_env() {  # CHOICE
  if [ "$1" = true ]; then
    tls_env=(-u SSL_CERT_DIR "SSL_CERT_FILE=$tls_ca")
  elif [ "$1" = true-system ]; then
    tls_env=(-u SSL_CERT_FILE "SSL_CERT_DIR=$system_cert_dir:$ca_dir")
  else
    tls_env=(-u SSL_CERT_FILE -u SSL_CERT_DIR)
  fi
}

tls_suffix() {  # CHOICE
  case $1 in
    none) ;;
    true-system) echo "?tls=true" ;;
    *) echo "?tls=$1" ;;
  esac
}

# --- local: loopback, TCP and socket ------------------------------------------------
programs=(tabulon floor single)
transports=(tcp unix)
if runs_part local; then
  for n in "${sizes[@]}"; do
    schema=bench_$n
    load_schema "$sock" "$n"
    write_config "$work/$n/tcp" "$schema" "$user:$password@tcp(127.0.0.1:$port)/$schema"
    write_config "$work/$n/unix" "$schema" "$user:$password@unix($sock)/$schema"
    mkdir -p "$work/$n/floor" "$work/$n/single"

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

  # File descriptors and leaks.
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
fi

# --- style: the idiomatic model style against the classic one ----------------------------
if runs_part style; then
  load_schema "$sock" "$style_tables"
  schema=bench_$style_tables
  t0=$(now)
  for r in $(seq 1 "$runs"); do
    say "styles, $style_tables tables: run $r of $runs"
    for tr in "${transports[@]}"; do
      for st in classic idiomatic; do
        if [ "$tr" = tcp ]; then
          link="$user:$password@tcp(127.0.0.1:$port)/$schema"
        else
          link="$user:$password@unix($sock)/$schema"
        fi
        write_config "$work/style/$tr.$st" "$schema" "$link" "$st"
        measure "$work/m/style.$tr.$st" "$work/style/$tr.$st" tabulon -- "$tabulon"
      done
    done
  done
  took "measure styles ($style_tables tables, $runs runs)" "$t0"
fi

# --- remote: through the delay relay ---------------------------------------------------
if runs_part remote; then
  n=$remote_tables
  schema=bench_$n
  load_schema "$sock" "$n"
  start_relay "$port" remote
  write_config "$work/remote/tabulon" "$schema" "$user:$password@tcp(127.0.0.1:$relay_port)/$schema"
  mkdir -p "$work/remote/floor"
  t0=$(now)
  for r in $(seq 1 "$runs"); do
    say "remote, $n tables: run $r of $runs"
    measure "$work/m/remote.tabulon" "$work/remote/tabulon" tabulon -- "$tabulon"
    measure "$work/m/remote.floor" "$work/remote/floor" floor -- "$floor" --host 127.0.0.1 \
      --port "$relay_port" --user "$user" --password "$password" --db "$schema"
  done
  stop_relay "$relay_pid"
  took "measure remote, $n tables ($runs runs)" "$t0"
fi

# --- tls: the TLS server, on loopback and through the relay ------------------------------
if runs_part tls; then
  n=$tls_tables
  schema=bench_$n
  load_schema "$tls_sock" "$n"
  start_relay "$tls_port" tls
  tls_relay_pid=$relay_pid
  for link in loopback relay; do
    p=$tls_port
    [ "$link" = loopback ] || p=$relay_port
    for c in none "${tls_timed_choices[@]}"; do
      write_config "$work/tls/$link.$c" "$schema" \
        "$user:$password@tcp(127.0.0.1:$p)/$schema$(tls_suffix "$c")"
    done
  done
  t0=$(now)
  for r in $(seq 1 "$runs"); do
    say "TLS, $n tables: run $r of $runs"
    for link in loopback relay; do
      for c in none "${tls_timed_choices[@]}"; do
        set_tls_env "$c"
        measure "$work/m/tls.$link.$c" "$work/tls/$link.$c" tabulon "${tls_env[@]}" -- "$tabulon"
      done
    done
  done
  stop_relay "$tls_relay_pid"
  took "measure TLS, $n tables ($runs runs)" "$t0"
fi

# --- tlsrss: peak RSS with TLS at both ends of BENCH_SIZES, one run each --------------------
if runs_part tlsrss; then
  for n in $(printf '%s\n' "$smallest" "$largest" | sort -un); do
    schema=bench_$n
    load_schema "$tls_sock" "$n"
    t0=$(now)
    for c in "${tls_choices[@]}"; do
      say "TLS peak RSS, $n tables, tls=$c"
      write_config "$work/tls-rss/$n.$c" "$schema" \
        "$user:$password@tcp(127.0.0.1:$tls_port)/$schema$(tls_suffix "$c")"
      set_tls_env "$c"
      measure "$work/m/tls-rss.$n.$c" "$work/tls-rss/$n.$c" tabulon "${tls_env[@]}" -- "$tabulon"
    done
    took "TLS peak RSS runs, $n tables" "$t0"
  done
fi

# --- jobs: --jobs 1 and --jobs 8 beside the default run ---------------------------------------
jobs_settings=(default 1 8)
jobs_links=(loopback near far)
if runs_part jobs; then
  load_schema "$sock" "$jobs_tables"
  load_schema "$sock" "$jobs_far_tables"
  start_relay "$port" jobs-near
  near_pid=$relay_pid
  write_config "$work/jobs/near" "bench_$jobs_tables" \
    "$user:$password@tcp(127.0.0.1:$relay_port)/bench_$jobs_tables"
  start_relay "$port" jobs-far "$jobs_far_delay_us"
  far_pid=$relay_pid
  write_config "$work/jobs/far" "bench_$jobs_far_tables" \
    "$user:$password@tcp(127.0.0.1:$relay_port)/bench_$jobs_far_tables"
  write_config "$work/jobs/loopback" "bench_$jobs_tables" \
    "$user:$password@tcp(127.0.0.1:$port)/bench_$jobs_tables"
  t0=$(now)
  for r in $(seq 1 "$runs"); do
    for link in "${jobs_links[@]}"; do
      for j in "${jobs_settings[@]}"; do
        say "jobs, $link, $j: run $r of $runs"
        args=()
        [ "$j" = default ] || args=(--jobs "$j")
        measure "$work/m/jobs.$link.$j" "$work/jobs/$link" tabulon -- "$tabulon" "${args[@]}"
      done
    done
  done
  stop_relay "$near_pid"
  stop_relay "$far_pid"
  took "measure --jobs ($runs runs)" "$t0"

  load_schema "$sock" "$jobs_rss_tables"
  t0=$(now)
  say "jobs, peak RSS with --jobs 8, $jobs_rss_tables tables"
  write_config "$work/jobs/rss" "bench_$jobs_rss_tables" \
    "$user:$password@tcp(127.0.0.1:$port)/bench_$jobs_rss_tables"
  measure "$work/m/jobs.rss" "$work/jobs/rss" tabulon -- "$tabulon" --jobs 8
  took "--jobs 8 peak RSS run ($jobs_rss_tables tables)" "$t0"
fi

# --- instr: instructions per table under callgrind ------------------------------------------
if runs_part instr; then
  t0=$(now)
  for n in 0 "$instr_tables"; do
    schema=bench_$n
    load_schema "$sock" "$n"
    for tr in "${transports[@]}"; do
      if [ "$tr" = tcp ]; then
        link="tcp(127.0.0.1:$port)"
        target=(--host 127.0.0.1 --port "$port")
      else
        link="unix($sock)"
        target=(--socket "$sock")
      fi
      say "instructions, $n tables over $tr"
      write_config "$work/instr/$n.$tr" "$schema" "$user:$password@$link/$schema"
      mkdir -p "$work/instr/$n.floor"
      count_instructions "$work/m/instr.$n.$tr.tabulon" "$work/instr/$n.$tr" tabulon -- "$tabulon"
      count_instructions "$work/m/instr.$n.$tr.floor" "$work/instr/$n.floor" floor -- \
        "$floor" "${target[@]}" --user "$user" --password "$password" --db "$schema"
    done
  done
  for n in 0 "$instr_tls_tables"; do
    schema=bench_$n
    load_schema "$tls_sock" "$n"
    for c in "${tls_choices[@]}"; do
      say "instructions, $n tables with tls=$c"
      write_config "$work/instr/$n.tls.$c" "$schema" \
        "$user:$password@tcp(127.0.0.1:$tls_port)/$schema$(tls_suffix "$c")"
      set_tls_env "$c"
      count_instructions "$work/m/instr.$n.tls-$c.tabulon" "$work/instr/$n.tls.$c" tabulon \
        "${tls_env[@]}" -- "$tabulon"
    done
  done
  # Verified TLS against the system's trust store, which lacks the sandbox
  # CA: the listing's connection builds the store once, then fails.
  say "instructions, one connection with tls=true and the system's trust store"
  write_config "$work/instr/system-store" bench_0 \
    "$user:$password@tcp(127.0.0.1:$tls_port)/bench_0$(tls_suffix true)"
  count_instructions "$work/m/instr.system-store" "$work/instr/system-store" tabulon \
    -u SSL_CERT_FILE -u SSL_CERT_DIR -- "$tabulon"
  took "instruction counts" "$t0"
fi

# --- report --------------------------------------------------------------------------
# Median of one field of a record file (the mean of the middle two for an
# even count).
median() {  # FILE FIELD
  awk -v f="$2" '{ print $f }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The number of runs in a record file of measure() that failed or missed
# tables.
failed_runs() {  # FILE TABLES
  awk -v n="$2" '$5 != 0 || $6 != n { c++ } END { print c + 0 }' "$1"
}

# "ok", or what went wrong in the failed runs of a record file of measure().
check_text() {  # FILE TABLES
  local bad
  bad=$(failed_runs "$1" "$2")
  if [ "$bad" = 0 ]; then
    echo ok
  else
    echo "FAILED $bad/$(wc -l <"$1") runs, $(awk -v n="$2" '$5 != 0 || $6 != n { print "exit " $5 ", " $6 "/" n " tables"; exit }' "$1")"
  fi
}

# 1 when every run in the record files of measure() was ok, else 0.
all_ok() {  # TABLES FILE...
  local n=$1 f
  shift
  for f in "$@"; do
    [ "$(failed_runs "$f" "$n")" = 0 ] || { echo 0; return; }
  done
  echo 1
}

# "pass" or "FAIL" for a condition written in awk, or "n/a" when tabulon's
# own runs failed, which makes its figures meaningless.
verdict() {  # OK_FLAG AWK_CONDITION VAR=VALUE...
  local ok=$1 cond=$2
  shift 2
  if [ "$ok" != 1 ]; then
    echo "n/a, a run failed"
    return
  fi
  local vars=()
  for a in "$@"; do vars+=(-v "$a"); done
  awk "${vars[@]}" "BEGIN { print ($cond) ? \"pass\" : \"FAIL\" }"
}

# The tables and the label of a link of the jobs part.
jobs_link_tables() {  # LINK
  [ "$1" = far ] && echo "$jobs_far_tables" || echo "$jobs_tables"
}
jobs_link_label() {  # LINK
  case $1 in
    loopback) echo loopback ;;
    near) awk -v d="$delay_us" 'BEGIN { printf "%.1f ms", 2 * d / 1000 }' ;;
    far) awk -v d="$jobs_far_delay_us" 'BEGIN { printf "%.1f ms", 2 * d / 1000 }' ;;
  esac
}

ratio() {  # A B
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

row_header() {  # LINK_TITLE VS_TITLE
  printf '%7s %-9s %-23s %9s %9s %8s %8s %8s %8s  %s\n' \
    tables "$1" program "wall s" "ms/table" "user s" "sys s" "RSS MiB" "$2" check
}

# One row of medians from a record file of measure().
row() {  # TABLES LINK PROGRAM FILE BASE_WALL
  local n=$1 f=$4 wall
  wall=$(median "$f" 1)
  printf '%7s %-9s %-23s %9.3f %9.3f %8.3f %8.3f %8.1f %8s  %s\n' \
    "$n" "$2" "$3" "$wall" "$(awk -v w="$wall" -v n="$n" 'BEGIN { print w * 1000 / n }')" \
    "$(median "$f" 2)" "$(median "$f" 3)" "$(mib "$(median "$f" 4)")" "$(ratio "$wall" "$5")" \
    "$(check_text "$f" "$n")"
}

# The summary line a relay printed when it stopped.
relay_summary() {  # NAME
  tail -n 1 "$work/relay.$1.err" 2>/dev/null || echo "relay: no summary"
}

# Instructions per table from two record files of count_instructions(), or
# "-" when a run failed.
per_table_instructions() {  # EMPTY_RECORD FULL_RECORD TABLES
  awk -v n="$3" 'FNR == 1 && NR == 1 { e = $1; ok = ($2 == 0 && $3 == 0) }
                 FNR == 1 && NR > 1 { f = $1; ok = ok && ($2 == 0 && $3 == n) }
                 END { if (ok && f > 0 && e > 0) printf "%.0f", (f - e) / n; else print "-" }' "$1" "$2"
}

# Prints one row and sets instructions_per_table; the last column is the
# ratio to FLOOR_PER_TABLE, left empty when that is empty.
instruction_row() {  # PROGRAM SETTING TABLES KEY [FLOOR_PER_TABLE]
  local e=$work/m/instr.0.$4 f=$work/m/instr.$3.$4 per vs=""
  per=$(per_table_instructions "$e" "$f" "$3")
  [ -z "${5:-}" ] || [ "$per" = - ] || vs=$(ratio "$per" "$5")
  printf '  %-8s %-20s %6s %14s %14s %11s %8s\n' "$1" "$2" "$3" "$(awk '{ print $1 }' "$e")" \
    "$(awk '{ print $1 }' "$f")" "$per" "$vs"
  instructions_per_table=$per
}

# Calls of the function NAME in a callgrind output file.
callgrind_calls() {  # FILE NAME
  awk -v name="$2" '
    /^c?fn=\(/ {
      id = substr($0, index($0, "(") + 1)
      rest = substr(id, index(id, ")") + 1)
      id = substr(id, 1, index(id, ")") - 1)
      sub(/^ /, "", rest)
      if (rest != "") names[id] = rest
      if ($0 ~ /^cfn=/) callee = names[id]
      next
    }
    /^calls=/ { if (callee == name) { split(substr($0, 7), f, " "); total += f[1] } }
    END { print total + 0 }' "$1" 2>/dev/null || echo "?"
}

# One row of bundle reads and stored certificates per connection.
store_row() {  # SETTING CALLGRIND_FILE CONNECTIONS [NOTE]
  local reads added
  reads=$(callgrind_calls "$2" PEM_X509_INFO_read_bio_ex)
  added=$(callgrind_calls "$2" X509_STORE_add_cert)
  printf '  tabulon  %-24s bundle reads %5s, certificates stored %6s per connection %s\n' "$1" \
    "$(awk -v a="$reads" -v n="$3" 'BEGIN { printf "%.1f", a / n }')" \
    "$(awk -v a="$added" -v n="$3" 'BEGIN { printf "%.1f", a / n }')" "${4:-}"
}

report() {
  echo "tabulon benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)," \
    "$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), Linux $(uname -r)"
  echo "server: $("$(command -v mariadbd || echo /usr/sbin/mariadbd)" --version | awk '{ print $3 }')," \
    "client library: libmariadb $(pkg-config --modversion libmariadb 2>/dev/null || echo '?')"
  echo "tabulon: $tabulon"
  # Other work on the machine shows in the figures; the load tells how much.
  echo "load average (1, 5, 15 min): $load_at_start at the start, $(cut -d ' ' -f 1-3 /proc/loadavg) at the end"
  echo "parts: $(IFS=,; echo "${only[*]}"); medians of $runs alternating runs; RSS is the peak resident set"
  local n tr p f c link floor_wall none_wall
  if runs_part local; then
    echo
    echo "local: loopback; 'vs floor' is wall time / the floor's wall time on the same transport"
    row_header transport "vs floor"
    for n in "${sizes[@]}"; do
      for tr in "${transports[@]}"; do
        floor_wall=$(median "$work/m/$n.$tr.floor" 1)
        for p in "${programs[@]}"; do
          row "$n" "$tr" "$p" "$work/m/$n.$tr.$p" "$floor_wall"
        done
      done
    done
  fi
  local rtt_ms
  rtt_ms=$(awk -v d="$delay_us" 'BEGIN { printf "%.1f", 2 * d / 1000 }')
  if runs_part remote; then
    echo
    echo "remote: over tcp through the delay relay, $delay_us us each way (about $rtt_ms ms round trip;" \
      "the server sees each connection a TCP handshake later)"
    row_header link "vs floor"
    floor_wall=$(median "$work/m/remote.floor" 1)
    for p in tabulon floor; do
      row "$remote_tables" "$rtt_ms ms" "$p" "$work/m/remote.$p" "$floor_wall"
    done
    echo "  $(relay_summary remote)"
  fi
  if runs_part tls; then
    echo
    echo "TLS: the TLS server over tcp; 'vs none' is wall time / tabulon without TLS on the same link"
    row_header link "vs none"
    for link in loopback relay; do
      none_wall=$(median "$work/m/tls.$link.none" 1)
      for c in none "${tls_timed_choices[@]}"; do
        row "$tls_tables" "$([ "$link" = loopback ] && echo loopback || echo "$rtt_ms ms")" \
          "tabulon tls=$c" "$work/m/tls.$link.$c" "$none_wall"
      done
    done
    echo "  $(relay_summary tls)"
  fi
  if runs_part style; then
    echo
    echo "style: loopback; 'vs classic' is wall time / the classic style's wall time on the same transport"
    row_header transport "vs classic"
    for tr in "${transports[@]}"; do
      for st in classic idiomatic; do
        row "$style_tables" "$tr" "tabulon $st" "$work/m/style.$tr.$st" \
          "$(median "$work/m/style.$tr.classic" 1)"
      done
    done
  fi
  if runs_part tlsrss; then
    echo
    echo "TLS peak RSS, loopback, one run each:"
    for n in $(printf '%s\n' "$smallest" "$largest" | sort -un); do
      for c in "${tls_choices[@]}"; do
        f=$work/m/tls-rss.$n.$c
        printf '  %6s tables tls=%-12s %6s MiB  wall %8.3f s  %s\n' "$n" "$c" "$(mib "$(median "$f" 4)")" \
          "$(median "$f" 1)" "$(check_text "$f" "$n")"
      done
    done
  fi
  if runs_part jobs; then
    echo
    echo "jobs: tcp; 'vs default' is wall time / the run without --jobs on the same link"
    row_header link "vs default"
    local j base jobs_n
    for link in "${jobs_links[@]}"; do
      jobs_n=$(jobs_link_tables "$link")
      base=$(median "$work/m/jobs.$link.default" 1)
      for j in "${jobs_settings[@]}"; do
        row "$jobs_n" "$(jobs_link_label "$link")" "tabulon $([ "$j" = default ] || echo "--jobs $j")" \
          "$work/m/jobs.$link.$j" "$base"
      done
    done
    echo "  $(relay_summary jobs-near)"
    echo "  $(relay_summary jobs-far)"
    f=$work/m/jobs.rss
    printf '  %6s tables --jobs 8 on loopback: peak RSS %s MiB, wall %.3f s  %s\n' "$jobs_rss_tables" \
      "$(mib "$(median "$f" 4)")" "$(median "$f" 1)" "$(check_text "$f" "$jobs_rss_tables")"
  fi
  if runs_part instr; then
    echo
    echo "instructions per table (callgrind, client process only): (count at N tables - count at an empty schema) / N"
    printf '  %-8s %-20s %6s %14s %14s %11s %8s\n' program setting N "empty schema" "N tables" "per table" "vs floor"
    local floor_per
    for tr in "${transports[@]}"; do
      instruction_row floor "$tr" "$instr_tables" "$tr.floor" >/dev/null
      floor_per=$instructions_per_table
      instruction_row tabulon "$tr" "$instr_tables" "$tr.tabulon" "$floor_per"
      instruction_row floor "$tr" "$instr_tables" "$tr.floor" "$floor_per"
    done
    for c in "${tls_choices[@]}"; do
      instruction_row tabulon "tcp tls=$c" "$instr_tls_tables" "tls-$c.tabulon"
    done
    echo
    echo "certificates parsed into the trust store per TLS connection (callgrind: calls of"
    echo "PEM_X509_INFO_read_bio_ex, the bundle reader, and X509_STORE_add_cert):"
    local conns
    # The listing's connection and one per table.
    conns=$((instr_tls_tables + 1))
    for c in "${tls_choices[@]}"; do
      store_row "tls=$c" "$work/instr/$instr_tls_tables.tls.$c/callgrind.out" "$conns"
    done
    store_row "tls=true, system store" "$work/instr/system-store/callgrind.out" 1 \
      "(connection refused: the sandbox CA is not in it)"
  fi

  echo
  echo "targets:"
  local ok v r own
  if runs_part local; then
    for n in "${sizes[@]}"; do
      for tr in "${transports[@]}"; do
        ok=$(all_ok "$n" "$work/m/$n.$tr.tabulon" "$work/m/$n.$tr.floor")
        r=$(ratio "$(median "$work/m/$n.$tr.tabulon" 1)" "$(median "$work/m/$n.$tr.floor" 1)")
        own=$(awk -v a="$(median "$work/m/$n.$tr.tabulon" 2)" -v b="$(median "$work/m/$n.$tr.floor" 2)" \
          -v n="$n" 'BEGIN { printf "%.0f", (a - b) * 1e6 / n }')
        if [ "$n" = 1000 ]; then
          printf '  %6s %-5s loopback tabulon/floor %5s (<= 1.05: %s)' "$n" "$tr" "$r" \
            "$(verdict "$ok" 'r <= 1.05' r="$r")"
        elif [ "$n" -gt 1000 ]; then
          printf '  %6s %-5s loopback tabulon/floor %5s (<= 1.10: %s)' "$n" "$tr" "$r" \
            "$(verdict "$ok" 'r <= 1.10' r="$r")"
        else
          printf '  %6s %-5s loopback tabulon/floor %5s (no target)' "$n" "$tr" "$r"
        fi
        printf ', own user CPU %5s us/table (< 50: %s)\n' "$own" "$(verdict "$ok" 'c < 50' c="$own")"
      done
    done
  fi
  if runs_part style; then
    for tr in "${transports[@]}"; do
      ok=$(all_ok "$style_tables" "$work/m/style.$tr.classic" "$work/m/style.$tr.idiomatic")
      r=$(ratio "$(median "$work/m/style.$tr.idiomatic" 1)" "$(median "$work/m/style.$tr.classic" 1)")
      echo "  $style_tables tables over $tr: idiomatic/classic $r (<= 1.05: $(verdict "$ok" 'r <= 1.05' r="$r"))"
    done
  fi
  if runs_part remote; then
    ok=$(all_ok "$remote_tables" "$work/m/remote.tabulon" "$work/m/remote.floor")
    r=$(ratio "$(median "$work/m/remote.tabulon" 1)" "$(median "$work/m/remote.floor" 1)")
    echo "  $remote_tables tables at about $rtt_ms ms round trip: tabulon/floor $r" \
      "(<= 0.88: $(verdict "$ok" 'r <= 0.88' r="$r"))"
  fi
  if runs_part tls; then
    for link in loopback relay; do
      printf '  TLS per table, %s tables, %s: tabulon with TLS / without' "$tls_tables" \
        "$([ "$link" = loopback ] && echo loopback || echo "about $rtt_ms ms round trip")"
      for c in "${tls_timed_choices[@]}"; do
        ok=$(all_ok "$tls_tables" "$work/m/tls.$link.$c" "$work/m/tls.$link.none")
        r=$(ratio "$(median "$work/m/tls.$link.$c" 1)" "$(median "$work/m/tls.$link.none" 1)")
        if [ "$link" = loopback ]; then
          printf '; %s %s (<= 3.5: %s)' "$c" "$r" "$(verdict "$ok" 'r <= 3.5' r="$r")"
        else
          printf '; %s %s' "$c" "$r"
        fi
      done
      [ "$link" = loopback ] && echo || echo " (no target)"
    done
  fi
  if runs_part jobs; then
    # LINK JOBS LIMIT: the target of --jobs JOBS against the default run.
    jobs_target() {
      local n f_default=$work/m/jobs.$1.default f_jobs=$work/m/jobs.$1.$2
      n=$(jobs_link_tables "$1")
      ok=$(all_ok "$n" "$f_default" "$f_jobs")
      r=$(ratio "$(median "$f_jobs" 1)" "$(median "$f_default" 1)")
      printf '  %6s tables, %-22s --jobs %s / default %5s (<= %s: %s)\n' "$n" \
        "$(jobs_link_label "$1"):" "$2" "$r" "$3" "$(verdict "$ok" "r <= $3" r="$r")"
    }
    jobs_target loopback 1 0.6
    jobs_target near 8 0.12
    jobs_target far 8 0.05
    f=$work/m/jobs.rss
    printf '  peak RSS with --jobs 8 at %d tables: %s MiB (<= 24: %s)\n' "$jobs_rss_tables" \
      "$(mib "$(median "$f" 4)")" \
      "$(verdict "$(all_ok "$jobs_rss_tables" "$f")" 'l <= 24576' l="$(median "$f" 4)")"
  fi
  # One peak-RSS target line: LABEL, the measurements at the smallest and at
  # the largest size.
  rss_row() {
    local ok_small ok_large rss_small rss_large
    ok_small=$(all_ok "$smallest" "$2")
    ok_large=$(all_ok "$largest" "$3")
    rss_small=$(median "$2" 4)
    rss_large=$(median "$3" 4)
    printf '  peak RSS %-15s %5s MiB at %d tables (<= 16: %s), %s MiB at %d (within 10%%: %s)\n' \
      "$1" "$(mib "$rss_large")" "$largest" "$(verdict "$ok_large" 'l <= 16384' l="$rss_large")" \
      "$(mib "$rss_small")" "$smallest" \
      "$(verdict "$((ok_small & ok_large))" 'l <= s * 1.10' l="$rss_large" s="$rss_small")"
  }
  if runs_part local; then
    for tr in "${transports[@]}"; do
      rss_row "$tr" "$work/m/$smallest.$tr.tabulon" "$work/m/$largest.$tr.tabulon"
    done
  fi
  if runs_part tlsrss; then
    for c in "${tls_choices[@]}"; do
      rss_row "tls=$c" "$work/m/tls-rss.$smallest.$c" "$work/m/tls-rss.$largest.$c"
    done
  fi
  # Every timed tabulon run, whatever the part.
  local most
  most=$(find "$work/m" -type f ! -name 'instr.*' \( -name '*.tabulon' -o -name 'tls.*' \
    -o -name 'tls-rss.*' \) -exec cat {} + | awk 'NF == 6 && $4 > m { m = $4 } END { print m + 0 }')
  if [ "$most" != 0 ]; then
    printf '  peak RSS of every timed tabulon run: %s MiB at most (<= 16: %s)\n' "$(mib "$most")" \
      "$(verdict 1 'm <= 16384' m="$most")"
  fi
  if runs_part local; then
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
  fi
  echo
  echo "steps:"
  printf '  %s\n' "${steps[@]}"
}

took "total" "$bench_start"
mkdir -p bench/out
report | tee bench/out/latest.txt
