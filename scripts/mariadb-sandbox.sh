#!/usr/bin/env bash
# A throwaway MariaDB server in a directory of its own.
#
#   mariadb-sandbox.sh start DIR   create DIR, start a server there, print how to reach it
#   mariadb-sandbox.sh env DIR     print the export lines for a running sandbox
#   mariadb-sandbox.sh stop DIR    stop the server (the directory is left for the caller)
#
# The server listens on DIR/mysql.sock and on a free loopback TCP port. It has
# the account tabulon@'%' (native password, all privileges) for the tests; the
# operating-system root reaches it as root over the socket.
#
# A second server with TLS runs beside it (DIR/tls.sock and another port),
# with a throwaway CA and a server certificate for localhost and 127.0.0.1
# made at start in DIR/tls. Both servers have the accounts tabulon_native
# (mysql_native_password) and tabulon_ed (ed25519).
set -euo pipefail

usage() { echo "usage: $0 start|env|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
dir=$(realpath -m "$2")

server_bin() {
  for b in mariadbd mysqld /usr/sbin/mariadbd /usr/sbin/mysqld; do
    if command -v "$b" >/dev/null 2>&1; then command -v "$b"; return; fi
  done
  echo "mariadb-sandbox: no mariadbd found (run scripts/setup.sh)" >&2
  exit 1
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 12000))  # below the kernel's ephemeral range
    port_in_use "$p" || { echo "$p"; return; }
  done
  echo "mariadb-sandbox: no free port found" >&2
  exit 1
}

print_env() {
  cat "$dir/env"
}

# Files of each server: the plain one keeps its original names.
sock_of() { [ "$1" = mysqld ] && echo "$dir/mysql.sock" || echo "$dir/$1.sock"; }
log_of() { [ "$1" = mysqld ] && echo "$dir/error.log" || echo "$dir/$1-error.log"; }

launch() {  # launch NAME DATADIR PORT [extra args...]
  local name=$1 data=$2 port=$3
  shift 3
  "$(server_bin)" --no-defaults --user="$(id -un)" --datadir="$data" --tmpdir="$dir/tmp" \
    --socket="$(sock_of "$name")" --port="$port" --bind-address=127.0.0.1 \
    --pid-file="$dir/$name.pid" --log-error="$(log_of "$name")" \
    --skip-name-resolve --innodb-buffer-pool-size=64M --innodb-log-file-size=16M \
    --innodb-flush-log-at-trx-commit=0 --sync-binlog=0 --skip-log-bin \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --max-connections=500 --table-open-cache=2000 --open-files-limit=65535 \
    "$@" "${SANDBOX_EXTRA_ARGS[@]}" \
    </dev/null >/dev/null 2>&1 &
}

wait_for() {  # wait_for NAME
  local i
  for i in $(seq 1 300); do
    if mariadb-admin --no-defaults --socket="$(sock_of "$1")" -uroot ping >/dev/null 2>&1; then
      return
    fi
    sleep 0.1
  done
  echo "mariadb-sandbox: server $1 did not start" >&2
  cat "$(log_of "$1")" >&2
  exit 1
}

make_certificates() {
  local t=$dir/tls
  [ -f "$t/server-cert.pem" ] && return
  mkdir -p "$t"
  (
    cd "$t"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=tabulon sandbox CA" -keyout ca-key.pem -out ca.pem
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -subj "/CN=localhost" -keyout server-key.pem -out server.csr
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >san.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 2 \
      -extfile san.ext -out server-cert.pem
  ) >"$dir/openssl.log" 2>&1 || { cat "$dir/openssl.log" >&2; exit 1; }
}

create_accounts() {  # create_accounts NAME
  mariadb --no-defaults --socket="$(sock_of "$1")" -uroot <<'SQL'
CREATE USER IF NOT EXISTS 'tabulon'@'%' IDENTIFIED BY 'tabulon-test-pw';
GRANT ALL PRIVILEGES ON *.* TO 'tabulon'@'%' WITH GRANT OPTION;
CREATE USER IF NOT EXISTS 'tabulon'@'localhost' IDENTIFIED BY 'tabulon-test-pw';
GRANT ALL PRIVILEGES ON *.* TO 'tabulon'@'localhost' WITH GRANT OPTION;
CREATE USER IF NOT EXISTS 'tabulon_native'@'%'
  IDENTIFIED VIA mysql_native_password USING PASSWORD('native-test-pw');
GRANT ALL PRIVILEGES ON *.* TO 'tabulon_native'@'%';
SQL
  if ! mariadb --no-defaults --socket="$(sock_of "$1")" -uroot --batch --skip-column-names \
      -e "SELECT 1 FROM information_schema.PLUGINS WHERE PLUGIN_NAME='ed25519'" | grep -q 1; then
    mariadb --no-defaults --socket="$(sock_of "$1")" -uroot -e "INSTALL SONAME 'auth_ed25519'"
  fi
  mariadb --no-defaults --socket="$(sock_of "$1")" -uroot <<'SQL'
CREATE USER IF NOT EXISTS 'tabulon_ed'@'%' IDENTIFIED VIA ed25519 USING PASSWORD('ed-test-pw');
GRANT ALL PRIVILEGES ON *.* TO 'tabulon_ed'@'%';
SQL
}

start() {
  if [ -f "$dir/mysqld.pid" ] && kill -0 "$(cat "$dir/mysqld.pid")" 2>/dev/null; then
    print_env
    return
  fi
  mkdir -p "$dir/data" "$dir/tmp"
  local port tls_port
  port=$(free_port)
  tls_port=$(free_port)
  while [ "$tls_port" = "$port" ]; do tls_port=$(free_port); done
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" \
      --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 ||
      { cat "$dir/install.log" >&2; exit 1; }
  fi
  # The TLS server starts from a copy of the fresh data directory, which is
  # much faster than a second installation.
  [ -d "$dir/tls-data/mysql" ] || cp -a "$dir/data" "$dir/tls-data"
  make_certificates
  launch mysqld "$dir/data" "$port"
  launch tls "$dir/tls-data" "$tls_port" --ssl-ca="$dir/tls/ca.pem" \
    --ssl-cert="$dir/tls/server-cert.pem" --ssl-key="$dir/tls/server-key.pem"
  wait_for mysqld
  wait_for tls
  create_accounts mysqld
  create_accounts tls
  cat >"$dir/env" <<ENV
export TABULON_TEST_SOCKET=$dir/mysql.sock
export TABULON_TEST_PORT=$port
export TABULON_TEST_USER=tabulon
export TABULON_TEST_PASSWORD=tabulon-test-pw
export TABULON_TEST_TLS_SOCKET=$dir/tls.sock
export TABULON_TEST_TLS_PORT=$tls_port
export TABULON_TEST_TLS_CA=$dir/tls/ca.pem
export TABULON_TEST_NATIVE_USER=tabulon_native
export TABULON_TEST_NATIVE_PASSWORD=native-test-pw
export TABULON_TEST_ED25519_USER=tabulon_ed
export TABULON_TEST_ED25519_PASSWORD=ed-test-pw
ENV
  print_env
}

stop_one() {  # stop_one PIDFILE
  [ -f "$1" ] || return 0
  local pid
  pid=$(cat "$1")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

stop() {
  stop_one "$dir/tls.pid" &
  stop_one "$dir/mysqld.pid"
  wait
}

SANDBOX_EXTRA_ARGS=(${SANDBOX_EXTRA_ARGS:-})
case "$cmd" in
  start) start ;;
  env) print_env ;;
  stop) stop ;;
  *) usage ;;
esac
