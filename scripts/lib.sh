# Shared by the scripts that need a throwaway MariaDB server; sourced, never
# run. The caller sets $root to the repository and `set -euo pipefail`.

# Starts a server pair in a fresh scratch directory named after $1, exports
# what the tests and the tool read (TABULON_TEST_*), and stops the servers and
# removes the directory when the calling script exits. Sets $sandbox.
start_sandbox() {
  sandbox=$(mktemp -d "/tmp/$1.XXXXXX")
  trap stop_sandbox EXIT
  eval "$(bash "$root/scripts/mariadb-sandbox.sh" start "$sandbox")"
}

stop_sandbox() {
  bash "$root/scripts/mariadb-sandbox.sh" stop "$sandbox" || true
  rm -rf "$sandbox"
}
