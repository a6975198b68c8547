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
#         (BENCH_JOBS_FAR_TABLES), there also in the idiomatic style with
#         --jobs 8; then --jobs 8 at BENCH_JOBS_RSS_TABLES on loopback, for
#         wall time and peak RSS.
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
#   BENCH_JOBS_RSS_TABLES   tables of the --jobs 8 runs on loopback for wall
#                           time and peak RSS (default 10000)
#   BENCH_JOBS_UNBATCHED_NEAR_MS, BENCH_JOBS_UNBATCHED_BIG_S
#                           the figures of --jobs 8 reading one table per
#                           query that the batched runs are held against:
#                           ms per table at BENCH_JOBS_TABLES and
#                           BENCH_DELAY_US (default 1.066), seconds at
#                           BENCH_JOBS_RSS_TABLES on loopback (default 25.6)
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
# --jobs 8 before it read a batch of tables per query (bench/log.md,
# "--jobs, before 2026-12-14"): ms per table at 1,000 tables and about 1 ms
# round trip, and seconds for 10,000 tables on loopback.
jobs_unbatched_near_ms=${BENCH_JOBS_UNBATCHED_NEAR_MS:-1.066}
jobs_unbatched_big_s=${BENCH_JOBS_UNBATCHED_BIG_S:-25.6}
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

# The steps, each a file of bench/lib/ sourced into this shell, so that they
# share its settings, records and clean-up.
lib=$root/bench/lib
# shellcheck source=bench/lib/common.sh
. "$lib/common.sh"
# shellcheck source=bench/lib/setup.sh
. "$lib/setup.sh"
# shellcheck source=bench/lib/measure.sh
. "$lib/measure.sh"
# Each part runs only when BENCH_ONLY names it, in this order.
for bench_part in local style remote tls tlsrss jobs instr; do
  # shellcheck source=/dev/null
  . "$lib/part_$bench_part.sh"
done
# shellcheck source=bench/lib/report.sh
. "$lib/report.sh"

took "total" "$bench_start"
mkdir -p bench/out
report | tee bench/out/latest.txt
