#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, builds the normal, the
# sanitizer and the release configuration (warnings are errors in each),
# builds the Debian package and runs the installed binary and manual page from
# it, starts a throwaway MariaDB server, runs every CTest test in the normal
# and the sanitizer build, stops the server on every path, and ends with a
# short pass of every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

bash scripts/setup.sh

# Includes must follow the layering before anything is built.
bash scripts/module-graph.sh >/dev/null
# Every test that docs/guarantees.md names exists.
bash scripts/check-guarantees.sh

# Every C++ file is as clang-format writes it.
unformatted=$(find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' |
  xargs clang-format --dry-run -Werror 2>&1 | grep -oE '^[^:]+\.(cpp|hpp)' | sort -u || true)
if [ -n "$unformatted" ]; then
  echo "clang-format: not formatted: $unformatted" >&2
  exit 1
fi

jobs=$(nproc)
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULON_WERROR=ON
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DTABULON_SANITIZE=ON -DTABULON_WERROR=ON
# Release (-O3) meets warnings in the tool's own code that the other levels
# do not. The tests are built and run in the two builds above; here only the
# tool (for the package) and, further down, the portable binary and its
# tests, which keeps the three builds' compile time to about two.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_WERROR=ON \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build-release -j "$jobs" --target tabulon man_page

# The package: built from the release build, unpacked into a scratch root,
# and the installed binary and manual page used from there.
echo "== package"
rm -f build-release/tabulon_*.deb
(cd build-release && cpack -G DEB >/dev/null)
deb=$(ls build-release/tabulon_*_amd64.deb)
version=$(basename "$deb" | sed 's/^tabulon_\(.*\)_amd64\.deb$/\1/')
scratch=$(mktemp -d /tmp/tabulon-package.XXXXXX)
chmod 755 "$scratch"  # man reads the page as an unprivileged user when run as root
dpkg -x "$deb" "$scratch"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libmariadb3 libicu72 libssl3 "libmariadb3 (<< 1:10.12~)"; do
  [[ $depends == *"$lib"* ]] || { echo "package: $lib missing from Depends: $depends" >&2; exit 1; }
done
"$scratch/usr/bin/tabulon" --version | head -1 | grep -qx "tabulon $version" ||
  { echo "package: installed tabulon --version does not say $version" >&2; exit 1; }
MANWIDTH=80 man -l "$scratch/usr/share/man/man1/tabulon.1.gz" </dev/null 2>&1 |
  grep -q "tabulon $version" ||
  { echo "package: the installed manual page does not render" >&2; exit 1; }
[ -f "$scratch/usr/share/doc/tabulon/README.md" ] ||
  { echo "package: README missing" >&2; exit 1; }
rm -rf "$scratch"
echo "package: $deb (Depends: $depends)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# Tests whose labels say they need no server run before there is one, and
# the unit tests without the binary either, so that every label is true.
# The Go tests compile GORM once into this cache and reuse it.
export TABULON_GOCACHE=$root/build/gocache
for dir in build build-asan; do
  echo "== ctest in $dir: unit and e2e tests, with no server"
  TABULON_TEST_BINARY=/nonexistent/tabulon \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 -L unit || status=1
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 -L e2e -LE server || status=1
done

start_sandbox tabulon-sandbox
for dir in build build-asan; do
  echo "== ctest in $dir: tests that need the server"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 -L server || status=1
done

# ---- portable binary -------------------------------------------------------
# The self-contained binary and its tarball, linked from build-release's
# objects (scripts/portable.sh with that directory); then what it must show:
# the C library as its only shared dependency, no glibc symbol newer than
# 2.34, a tarball of at most 20 MB with the licences, the package carrying
# them too; and its logins from a bare root (needs root for chroot).
echo "== portable"
tarball=$(bash scripts/portable.sh build-release | tail -1)
cmake --build build-release -j "$jobs" --target portable_tests
portable_bin=build-release/portable/bin/tabulon
portable_fail() { echo "portable: $*" >&2; status=1; }
glibc=$(objdump -T "$portable_bin" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1)
[ "$(printf '%s\nGLIBC_2.34\n' "$glibc" | sort -V | tail -1)" = GLIBC_2.34 ] ||
  portable_fail "needs $glibc, more than GLIBC_2.34"
others=$(ldd "$portable_bin" | grep -vE '^\s*(linux-vdso\.so|/lib64/ld-linux-x86-64\.so|lib(c|m|pthread|dl|rt)\.so)' || true)
[ -z "$others" ] || portable_fail "links more than the C library: $others"
size=$(stat -c %s "$tarball")
[ "$size" -le $((20 * 1024 * 1024)) ] || portable_fail "tarball of $size bytes, more than 20 MB"
listing=$(tar -tzf "$tarball")
for f in bin/tabulon share/man/man1/tabulon.1.gz share/doc/tabulon/README.md \
  share/doc/tabulon/LICENSE share/doc/tabulon/licenses/mariadb-connector-c.LGPL-2.1 \
  share/doc/tabulon/licenses/openssl.copyright share/doc/tabulon/licenses/icu.copyright \
  share/doc/tabulon/licenses/zlib.copyright share/doc/tabulon/licenses/gcc-runtime.copyright; do
  grep -qx "$f" <<<"$listing" || portable_fail "$f missing from $tarball"
done
grep -q 'usr/share/doc/tabulon/licenses/openssl.copyright$' <<<"$(dpkg-deb -c "$deb")" ||
  portable_fail "the package lacks the licences"
echo "portable: $tarball ($size bytes, highest symbol $glibc)"
ctest --test-dir build-release -L portable --output-on-failure --timeout 300 || status=1
# The end-to-end tests once more, against the portable binary.
TABULON_TEST_BINARY=$PWD/$portable_bin \
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 -L e2e || status=1
# ---- end of portable binary ------------------------------------------------

# A short fuzz pass over every target, the same on every run (fixed seeds and
# the committed corpus); scripts/fuzz.sh without TABULON_FUZZ_RUNS runs
# longer random ones.
echo "== fuzz"
TABULON_FUZZ_RUNS=20000 bash scripts/fuzz.sh || status=1
exit $status
