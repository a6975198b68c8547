# shellcheck shell=bash
# Sourced by bench/run.sh: the "instr" part, run when BENCH_ONLY names it.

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
