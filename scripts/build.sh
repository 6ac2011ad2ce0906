#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with --sanitize).
# --werror makes compiler warnings errors, as CI builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=build
sanitize=OFF
werror=OFF
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=ON ;;
    --werror) werror=ON ;;
    *) echo "usage: $0 [--sanitize] [--werror]" >&2; exit 2 ;;
  esac
done
extra=(-DTVKRMD_WERROR="$werror")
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
