#!/usr/bin/env bash
# Builds the library and runs the demo program from examples/ (--win32: the
# 32-bit Windows build, with TVKRMD.dll, under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(scripts/build.sh "$@" | tail -n 1)
cd "$(mktemp -d)"
if [ "${1:-}" = "--win32" ]; then
  export WINEDEBUG=-all
  wine "$OLDPWD/$dir/demo.exe"
else
  "$OLDPWD/$dir/demo"
fi
