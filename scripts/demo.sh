#!/usr/bin/env bash
# Shows tabulon at work: builds it, starts a throwaway MariaDB server with a
# small sample schema, writes a tabulon.json for it into ./demo and runs the
# tool there, then lists the generated files. The server is stopped at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tabulon

demo="$root/demo"
start_sandbox tabulon-demo

mariadb --no-defaults --default-character-set=utf8mb4 -uroot --socket="$TABULON_TEST_SOCKET" <<SQL
DROP DATABASE IF EXISTS shop;
CREATE DATABASE shop CHARACTER SET utf8mb4;
USE shop;
$(cat scripts/demo-schema.sql)
SQL

rm -rf "$demo"
mkdir -p "$demo"
cat >"$demo/tabulon.json" <<JSON
{
  "output_dir": "out",
  "module_name": "example.com/shop",
  "db_list": [
    {
      "pkg": "model",
      "link": "$TABULON_TEST_USER:$TABULON_TEST_PASSWORD@tcp(127.0.0.1:$TABULON_TEST_PORT)/shop",
      "db_name": "shop",
      "const": "ShopDb"
    }
  ]
}
JSON

echo "== running tabulon in $demo"
(cd "$demo" && "$root/build/tabulon")
echo "== generated files"
find "$demo/out" -type f | sort
first=$(find "$demo/out" -name '*.go' | sort | tail -n 1)
if [ -n "$first" ]; then
  echo "== $first"
  cat "$first"
fi
