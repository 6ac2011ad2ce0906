#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with --sanitize, or
# build-win32/ with --win32: TVKRMD.dll and the tests for 32-bit Windows,
# cross-built with mingw-w64, to run under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
extra=()
case "${1:-}" in
  --sanitize)
    scripts/setup.sh
    dir=build-sanitize
    extra=(-DTVKRMD_SANITIZE=ON -DTVKRMD_BENCH=OFF)
    ;;
  --win32)
    scripts/setup.sh --win32
    dir=build-win32
    extra=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DTVKRMD_BENCH=OFF)
    ;;
  *)
    scripts/setup.sh
    ;;
esac
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir"
echo "$dir"
