#!/usr/bin/env bash
# Runs the character and random-number workloads against their references in
# one run and prints the times and ratios: INDEX against memchr and
# std::string_view::find, padded comparisons against memcmp plus a tail
# check, and RANDOM_NUMBER into 10^8 REAL*8 against gfortran -O2 (which uses
# another generator).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh --bench
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTVKRMD_TESTS=OFF -DTVKRMD_BENCH=ON >/dev/null
cmake --build "$dir" --target intrinsics_workloads >/dev/null
ours=$PWD/$dir/bench/intrinsics_workloads
"$ours"

# Best of three fills (each program prints the seconds of its fill last).
best() {
  local best_time=""
  for _ in 1 2 3; do
    t=$("$@" | tail -n 1)
    if [ -z "$best_time" ] || awk "BEGIN{exit !($t < $best_time)}"; then best_time=$t; fi
  done
  echo "$best_time"
}
if command -v gfortran >/dev/null 2>&1; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  gfortran -O2 bench/intrinsics/random_fill.f90 -o "$work/random_fill"
  t_ours=$(best "$ours" random_fill)
  t_gf=$(best "$work/random_fill")
  ratio=$(awk "BEGIN{printf \"%.2f\", $t_ours / $t_gf}")
  verdict=$(awk "BEGIN{print ($t_ours / $t_gf <= 2) ? \"\" : \"  MISSED\"}")
  printf '%-34s %10s  %-22s %10s  %6s  (target <= 2.0)%s\n' "RANDOM_NUMBER 10^8 REAL*8" "$t_ours" "gfortran -O2" "$t_gf" "$ratio" "$verdict"
else
  echo "RANDOM_NUMBER 10^8 REAL*8: skipped, gfortran is not installed"
fi
