#!/usr/bin/env bash
# Builds the library and runs the demo program from examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(scripts/build.sh | tail -n 1)
cd "$(mktemp -d)"
"$OLDPWD/$dir/demo"
