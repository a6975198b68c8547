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

start() {
  if [ -f "$dir/mysqld.pid" ] && kill -0 "$(cat "$dir/mysqld.pid")" 2>/dev/null; then
    print_env
    return
  fi
  mkdir -p "$dir/data" "$dir/tmp"
  local port
  port=$(free_port)
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" \
      --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 ||
      { cat "$dir/install.log" >&2; exit 1; }
  fi
  "$(server_bin)" --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" \
    --socket="$dir/mysql.sock" --port="$port" --bind-address=127.0.0.1 \
    --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" \
    --skip-name-resolve --innodb-buffer-pool-size=64M --innodb-log-file-size=16M \
    --innodb-flush-log-at-trx-commit=0 --sync-binlog=0 --skip-log-bin \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --max-connections=500 --table-open-cache=2000 --open-files-limit=65535 \
    "${SANDBOX_EXTRA_ARGS[@]}" \
    </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 1 300); do
    if mariadb-admin --no-defaults --socket="$dir/mysql.sock" -uroot ping >/dev/null 2>&1; then
      break
    fi
    [ "$i" -eq 300 ] && { echo "mariadb-sandbox: server did not start" >&2; cat "$dir/error.log" >&2; exit 1; }
    sleep 0.1
  done
  mariadb --no-defaults --socket="$dir/mysql.sock" -uroot <<'SQL'
CREATE USER IF NOT EXISTS 'tabulon'@'%' IDENTIFIED BY 'tabulon-test-pw';
GRANT ALL PRIVILEGES ON *.* TO 'tabulon'@'%' WITH GRANT OPTION;
CREATE USER IF NOT EXISTS 'tabulon'@'localhost' IDENTIFIED BY 'tabulon-test-pw';
GRANT ALL PRIVILEGES ON *.* TO 'tabulon'@'localhost' WITH GRANT OPTION;
SQL
  cat >"$dir/env" <<ENV
export TABULON_TEST_SOCKET=$dir/mysql.sock
export TABULON_TEST_PORT=$port
export TABULON_TEST_USER=tabulon
export TABULON_TEST_PASSWORD=tabulon-test-pw
ENV
  print_env
}

stop() {
  [ -f "$dir/mysqld.pid" ] || return 0
  local pid
  pid=$(cat "$dir/mysqld.pid")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

SANDBOX_EXTRA_ARGS=(${SANDBOX_EXTRA_ARGS:-})
case "$cmd" in
  start) start ;;
  env) print_env ;;
  stop) stop ;;
  *) usage ;;
esac
