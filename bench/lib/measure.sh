# shellcheck shell=bash
# Sourced by bench/run.sh: how one run is measured or counted, and the schemas, configurations,
# relays and TLS settings the parts use.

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

# Splits "[ENV_ARG...] -- COMMAND..." into the caller's env_args and
# command_args (declared local there).
split_env_args() {
  env_args=()
  while [ "$1" != -- ]; do
    env_args+=("$1")
    shift
  done
  shift
  command_args=("$@")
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
  local env_args command_args
  split_env_args "$@"
  set -- "${command_args[@]}"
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
  local env_args command_args
  split_env_args "$@"
  set -- "${command_args[@]}"
  local status=0 count
  rm -rf "$dir/out" "$dir/callgrind.out"
  (cd "$dir" && exec env "${env_args[@]}" valgrind --tool=callgrind \
    --callgrind-out-file="$dir/callgrind.out" "$@") >"$dir/stdout" 2>"$dir/valgrind.log" ||
    status=$?
  count=$(awk '$1 == "summary:" { print $2 }' "$dir/callgrind.out" 2>/dev/null || true)
  echo "${count:-0} $status $(run_check "$dir" "$kind")" >>"$record"
}

write_config() {  # DIR SCHEMA LINK [STYLE [RELATIONS]]
  local relations=""
  [ -z "${5:-}" ] || relations=$'\n  "relations": '"$5,"
  mkdir -p "$1"
  cat >"$1/tabulon.json" <<JSON
{
  "style": "${4:-classic}",$relations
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
