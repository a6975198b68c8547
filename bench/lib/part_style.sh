# shellcheck shell=bash
# Sourced by bench/run.sh: the "style" part, run when BENCH_ONLY names it.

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
