# shellcheck shell=bash
# Sourced by bench/run.sh: builds the programs and starts the server pair.

# --- build -------------------------------------------------------------------
t0=$(now)
say "building (build-bench/, Release)"
if ! { cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_BENCH=ON \
         -DBUILD_TESTING=OFF && cmake --build build-bench -j2; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
tabulon=${BENCH_TABULON:-$root/build-bench/tabulon}
[ -x "$tabulon" ] || { say "$tabulon is not an executable"; exit 1; }
tabulon=$(realpath "$tabulon")
floor=$root/build-bench/bench/tabulon_floor
relay=$root/build-bench/bench/tabulon_delay_relay
took "build" "$t0"

# --- servers -------------------------------------------------------------------
t0=$(now)
# One shared system tablespace makes creating thousands of tables much faster
# than one file per table; the metadata queries do not care.
# The sandbox picks a random port that no server listens on, but a client
# connection may hold it as its own local port (thousands of connections per
# run), and then the server cannot bind it: try again with another port.
for attempt in 1 2 3; do
  if SANDBOX_EXTRA_ARGS="--innodb-file-per-table=OFF" \
    bash scripts/mariadb-sandbox.sh start "$sandbox" >"$work/sandbox.env" 2>"$work/sandbox.err"; then
    break
  fi
  [ "$attempt" -lt 3 ] || { cat "$work/sandbox.err" >&2; exit 1; }
  say "server did not start ($(cat "$sandbox"/*error.log 2>/dev/null | grep -m 1 'ERROR' | cut -c 1-80)); trying again"
  bash scripts/mariadb-sandbox.sh stop "$sandbox" >/dev/null 2>&1 || true
done
# shellcheck disable=SC1091
. "$work/sandbox.env"
sock=$TABULON_TEST_SOCKET
port=$TABULON_TEST_PORT
user=$TABULON_TEST_USER
password=$TABULON_TEST_PASSWORD
tls_sock=$TABULON_TEST_TLS_SOCKET
tls_port=$TABULON_TEST_TLS_PORT
tls_ca=$TABULON_TEST_TLS_CA
took "server start" "$t0"
