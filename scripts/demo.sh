#!/usr/bin/env bash
# Builds the library and the demo program of examples/ (nothing else) and
# runs the demo in a scratch directory, which is removed afterwards
# (--win32: the 32-bit Windows build, with TVKRMD.dll, under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(scripts/build.sh --demo "$@" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "${1:-}" = "--win32" ]; then
  demo=$PWD/$dir/demo.exe
  cd "$work"
  export WINEDEBUG=-all
  wine "$demo"
else
  demo=$PWD/$dir/demo
  cd "$work"
  "$demo"
fi
