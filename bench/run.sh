#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/) and runs them all.
#   bench/run.sh           every bench/*_bench program
#   bench/run.sh --sweep   also every bench/*_sweep program (long oracle checks)
source "$(dirname "$0")/common.sh"
bench_build
dir=$bench_dir
status=0
for prog in "$dir"/bench/*_bench; do
  [ -x "$prog" ] || continue
  echo "== $(basename "$prog")"
  "$prog" || status=1
done
if [ "${1:-}" = "--sweep" ]; then
  for prog in "$dir"/bench/*_sweep; do
    [ -x "$prog" ] || continue
    echo "== $(basename "$prog")"
    "$prog" || status=1
  done
fi
exit $status
