#!/usr/bin/env bash
# Builds the library and the demo program of examples/ (nothing else) and
# runs the demo in a scratch directory, which is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(scripts/build.sh --demo "$@" | tail -n 1)
demo=$PWD/$dir/demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$demo"
