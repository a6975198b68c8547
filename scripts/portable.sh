#!/usr/bin/env bash
# Builds the self-contained Linux x86_64 binary and its tarball: installs what
# is missing (Debian 12, as root), configures the release build with the
# portable configuration and builds only what the tarball needs. The last
# line printed is the tarball's path.
#
#   scripts/portable.sh [BUILD_DIR]     (default: build-portable)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=${1:-build-portable}

bash scripts/setup.sh >&2

# The options of the release build, so that scripts/test.sh can pass its
# build-release directory and reuse every object compiled there.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_WERROR=ON \
  -DTABULON_PORTABLE=ON >&2
cmake --build "$dir" -j "$(nproc)" --target portable_tarball >&2
version=$(sed -n 's/^project(tabulon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
echo "$root/$dir/portable/tabulon-$version-linux-x86_64.tar.gz"
