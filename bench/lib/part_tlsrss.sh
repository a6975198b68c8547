# shellcheck shell=bash
# Sourced by bench/run.sh: the "tlsrss" part, run when BENCH_ONLY names it.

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
