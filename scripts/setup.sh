#!/usr/bin/env bash
# Installs every Debian package that building, testing, the demo and the
# benchmark need. Idempotent and non-interactive; does nothing when all is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libmariadb-dev libssl-dev libicu-dev zlib1g-dev nlohmann-json3-dev libdtl-dev tzdata
  libgtest-dev libgmock-dev googletest
  mariadb-server mariadb-client openssl
  golang-go golang-github-go-sql-driver-mysql-dev golang-github-jinzhu-inflection-dev
  golang-github-jinzhu-now-dev golang-golang-x-text-dev golang-github-shopspring-decimal-dev
  clang-16 libclang-rt-16-dev clang-format
  time valgrind strace
  dpkg-dev file man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: install them as root: apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
echo "setup: installing ${missing[*]}" >&2
apt-get update -qq
# The server package tries to start a system service; the sandbox runs its own.
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
