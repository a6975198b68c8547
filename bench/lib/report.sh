# shellcheck shell=bash
# Sourced by bench/run.sh: the report: tables of medians, instruction counts and targets.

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

# LINK JOBS LIMIT: the target of --jobs JOBS against the default run.
jobs_target() {
  local n ok r f_default=$work/m/jobs.$1.default f_jobs=$work/m/jobs.$1.$2
  n=$(jobs_link_tables "$1")
  ok=$(all_ok "$n" "$f_default" "$f_jobs")
  r=$(ratio "$(median "$f_jobs" 1)" "$(median "$f_default" 1)")
  printf '  %6s tables, %-22s --jobs %s / default %5s (<= %s: %s)\n' "$n" \
    "$(jobs_link_label "$1"):" "$2" "$r" "$3" "$(verdict "$ok" "r <= $3" r="$r")"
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
    row "$remote_tables" "$rtt_ms ms" "idiomatic" "$work/m/remote.relations.false" "$floor_wall"
    row "$remote_tables" "$rtt_ms ms" "idiomatic, relations" "$work/m/remote.relations.true" \
      "$floor_wall"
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
    row "$jobs_far_tables" "$(jobs_link_label far)" "tabulon -j8 idiomatic" \
      "$work/m/jobs.far-idiomatic.8" "$(median "$work/m/jobs.far.default" 1)"
    row "$jobs_rss_tables" loopback "tabulon --jobs 8" "$work/m/jobs.rss" ""
    echo "  $(relay_summary jobs-near)"
    echo "  $(relay_summary jobs-far)"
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
  local ok v r own w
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
    # The keys query is one exchange on the listing's connection: its cost is
    # one round trip plus the server's time for the three views.
    ok=$(all_ok "$remote_tables" "$work/m/remote.relations.false" "$work/m/remote.relations.true")
    d=$(awk -v a="$(median "$work/m/remote.relations.true" 1)" \
      -v b="$(median "$work/m/remote.relations.false" 1)" 'BEGIN { printf "%.1f", (a - b) * 1000 }')
    echo "  $remote_tables tables at about $rtt_ms ms round trip: \"relations\" costs $d ms more" \
      "(no target; one round trip and the key query's server time, see bench/log.md; $([ "$ok" = 1 ] && echo ok || echo 'a run failed'))"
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
    jobs_target loopback 1 0.6
    jobs_target near 8 0.12
    jobs_target far 8 0.05
    # --jobs reads a batch of tables per query: at the far link the run is
    # its connections and a round trip per batch, whatever the table count.
    f=$work/m/jobs.far.8
    printf '  %6s tables, %-22s --jobs 8 wall %.3f s (<= 0.25: %s)\n' "$jobs_far_tables" \
      "$(jobs_link_label far):" "$(median "$f" 1)" \
      "$(verdict "$(all_ok "$jobs_far_tables" "$f")" 'w <= 0.25' w="$(median "$f" 1)")"
    f=$work/m/jobs.far-idiomatic.8
    printf '  %6s tables, %-22s --jobs 8 idiomatic wall %.3f s (<= 0.25: %s)\n' "$jobs_far_tables" \
      "$(jobs_link_label far):" "$(median "$f" 1)" \
      "$(verdict "$(all_ok "$jobs_far_tables" "$f")" 'w <= 0.25' w="$(median "$f" 1)")"
    # Against the runs of --jobs 8 that read one table per query, from
    # bench/log.md (BENCH_JOBS_UNBATCHED_*): the machine's load then and now
    # differ, so these ratios are rough.
    f=$work/m/jobs.near.8
    w=$(awk -v s="$(median "$f" 1)" -v n="$jobs_tables" 'BEGIN { printf "%.3f", s * 1000 / n }')
    r=$(ratio "$w" "$jobs_unbatched_near_ms")
    printf '  %6s tables, %-22s --jobs 8 %s ms/table / unbatched %s: %s (<= 0.5: %s)\n' \
      "$jobs_tables" "$(jobs_link_label near):" "$w" "$jobs_unbatched_near_ms" "$r" \
      "$(verdict "$(all_ok "$jobs_tables" "$f")" 'r <= 0.5' r="$r")"
    f=$work/m/jobs.rss
    r=$(ratio "$(median "$f" 1)" "$jobs_unbatched_big_s")
    printf '  %6s tables, %-22s --jobs 8 %.3f s / unbatched %s s: %s (<= 1: %s)\n' \
      "$jobs_rss_tables" "loopback:" "$(median "$f" 1)" "$jobs_unbatched_big_s" "$r" \
      "$(verdict "$(all_ok "$jobs_rss_tables" "$f")" 'r <= 1' r="$r")"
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
