# shellcheck shell=bash
# Sourced by bench/run.sh: the "jobs" part, run when BENCH_ONLY names it.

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
  # The idiomatic style reads its table comments once per batch as well.
  write_config "$work/jobs/far-idiomatic" "bench_$jobs_far_tables" \
    "$user:$password@tcp(127.0.0.1:$relay_port)/bench_$jobs_far_tables" idiomatic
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
    say "jobs, far, 8, idiomatic: run $r of $runs"
    measure "$work/m/jobs.far-idiomatic.8" "$work/jobs/far-idiomatic" tabulon -- "$tabulon" --jobs 8
  done
  stop_relay "$near_pid"
  stop_relay "$far_pid"
  took "measure --jobs ($runs runs)" "$t0"

  # The large schema on loopback: wall time and peak RSS of --jobs 8.
  load_schema "$sock" "$jobs_rss_tables"
  t0=$(now)
  write_config "$work/jobs/rss" "bench_$jobs_rss_tables" \
    "$user:$password@tcp(127.0.0.1:$port)/bench_$jobs_rss_tables"
  for r in $(seq 1 "$runs"); do
    say "jobs, --jobs 8 on loopback, $jobs_rss_tables tables: run $r of $runs"
    measure "$work/m/jobs.rss" "$work/jobs/rss" tabulon -- "$tabulon" --jobs 8
  done
  took "--jobs 8 on loopback ($jobs_rss_tables tables, $runs runs)" "$t0"
fi
