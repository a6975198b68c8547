# shellcheck shell=bash
# Sourced by bench/run.sh: the "tls" part, run when BENCH_ONLY names it.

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
