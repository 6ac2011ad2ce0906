#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with --sanitize, or
# build-win32/ with --win32: TVKRMD.dll and the tests for 32-bit Windows,
# cross-built with mingw-w64, to run under Wine).
# --werror makes compiler warnings errors, as CI builds.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
sanitize=OFF
werror=OFF
win32=""
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=ON ;;
    --werror) werror=ON ;;
    --win32) win32=yes ;;
    *) echo "usage: $0 [--sanitize | --win32] [--werror]" >&2; exit 2 ;;
  esac
done
if [ "$sanitize" = ON ] && [ -n "$win32" ]; then
  echo "$0: --sanitize and --win32 do not combine" >&2
  exit 2
fi
extra=(-DTVKRMD_WERROR="$werror")
if [ -n "$win32" ]; then
  scripts/setup.sh --win32
  dir=build-win32
  extra+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DTVKRMD_BENCH=OFF)
else
  scripts/setup.sh
fi
if [ "$sanitize" = ON ]; then
  dir=build-sanitize
  extra+=(-DTVKRMD_SANITIZE=ON -DTVKRMD_BENCH=OFF)
fi
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
# The build's own output goes to standard error, so that the callers, which
# keep the last line of standard output (the build directory), still show
# what the compiler said.
cmake --build "$dir" >&2
echo "$dir"
