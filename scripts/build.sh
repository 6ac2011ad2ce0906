#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with --sanitize, or
# build-win32/ with --win32: TVKRMD.dll and the tests for 32-bit Windows,
# cross-built with mingw-w64, to run under Wine) and prints the build
# directory as the last line of standard output. Progress
# and the compiler's messages go to standard error; when the build fails,
# the failing command and the compiler's error are shown, and the whole log
# is in <build directory>/build.log.
#   --werror    compiler warnings are errors, as CI builds
#   --sanitize  AddressSanitizer and UndefinedBehaviorSanitizer
#   --demo      only the library and the demo (no tests, no test tools installed)
#   --win32     the 32-bit Windows DLL and its tests, cross-built
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
sanitize=OFF
werror=OFF
demo=0
win32=""
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=ON ;;
    --werror) werror=ON ;;
    --demo) demo=1 ;;
    --win32) win32=yes ;;
    *) echo "usage: $0 [--sanitize | --win32] [--werror] [--demo]" >&2; exit 2 ;;
  esac
done
if [ "$sanitize" = ON ] && [ -n "$win32" ]; then
  echo "$0: --sanitize and --win32 do not combine" >&2
  exit 2
fi
extra=(-DTVKRMD_WERROR="$werror" -DTVKRMD_BENCH=OFF)
if [ -n "$win32" ]; then
  scripts/setup.sh --win32
  dir=build-win32
  extra+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake)
elif [ "$demo" = 1 ]; then
  scripts/setup.sh --demo
else
  scripts/setup.sh
fi
target=()
if [ "$sanitize" = ON ]; then
  dir=build-sanitize
  extra+=(-DTVKRMD_SANITIZE=ON)
fi
if [ "$demo" = 1 ]; then
  extra+=(-DTVKRMD_TESTS=OFF)
  target=(--target demo)
else
  extra+=(-DTVKRMD_TESTS=ON)
fi

echo "configuring $dir" >&2
mkdir -p "$dir"
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >"$dir/configure.log" 2>&1 || {
  cat "$dir/configure.log" >&2
  echo "configuring $dir failed" >&2
  exit 1
}

# Ninja prints "[n/m] ..." per step: show one line per tenth of the build.
echo "building in $dir" >&2
log=$dir/build.log
set +e
cmake --build "$dir" "${target[@]}" 2>&1 | tee "$log" | awk '
  /^\[[0-9]+\/[0-9]+\]/ {
    split(substr($1, 2, length($1) - 2), n, "/")
    percent = int(n[1] * 100 / n[2])
    if (percent >= shown + 10 || n[1] == n[2]) { printf "  %3d%%  %d of %d steps\n", percent, n[1], n[2] > "/dev/stderr"; shown = percent }
  }'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "build failed in $dir: the failing command and the compiler's messages" >&2
  if grep -q '^FAILED: ' "$log"; then
    sed -n '/^FAILED: /,/^ninja: build stopped/p' "$log" | grep -v '^\[[0-9]*/[0-9]*\] ' >&2
  else
    tail -n 40 "$log" >&2
  fi
  echo "(the whole log: $log)" >&2
  exit "$status"
fi
echo "$dir"
