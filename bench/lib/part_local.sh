# shellcheck shell=bash
# Sourced by bench/run.sh: the "local" part, run when BENCH_ONLY names it.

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
