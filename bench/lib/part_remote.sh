# shellcheck shell=bash
# Sourced by bench/run.sh: the "remote" part, run when BENCH_ONLY names it.

# --- remote: through the delay relay ---------------------------------------------------
if runs_part remote; then
  n=$remote_tables
  schema=bench_$n
  load_schema "$sock" "$n"
  start_relay "$port" remote
  write_config "$work/remote/tabulon" "$schema" "$user:$password@tcp(127.0.0.1:$relay_port)/$schema"
  # The idiomatic style without and with the keys query, for the cost of
  # "relations": one more exchange per entry.
  for rel in false true; do
    write_config "$work/remote/relations.$rel" "$schema" \
      "$user:$password@tcp(127.0.0.1:$relay_port)/$schema" idiomatic "$rel"
  done
  mkdir -p "$work/remote/floor"
  t0=$(now)
  for r in $(seq 1 "$runs"); do
    say "remote, $n tables: run $r of $runs"
    measure "$work/m/remote.tabulon" "$work/remote/tabulon" tabulon -- "$tabulon"
    measure "$work/m/remote.floor" "$work/remote/floor" floor -- "$floor" --host 127.0.0.1 \
      --port "$relay_port" --user "$user" --password "$password" --db "$schema"
    for rel in false true; do
      measure "$work/m/remote.relations.$rel" "$work/remote/relations.$rel" tabulon -- "$tabulon"
    done
  done
  stop_relay "$relay_pid"
  took "measure remote, $n tables ($runs runs)" "$t0"
fi
