#!/usr/bin/env bash
# Runs the character and random-number workloads against their references in
# one run and prints the times and ratios: INDEX against memchr and
# std::string_view::find, padded comparisons against memcmp plus a tail
# check, and RANDOM_NUMBER into 10^8 REAL*8 against gfortran -O2 (which uses
# another generator).
source "$(dirname "$0")/../common.sh"
bench_build intrinsics_workloads
"$ours"

if command -v gfortran >/dev/null 2>&1; then
  bench_workdir
  gfortran -O2 bench/intrinsics/random_fill.f90 -o "$work/random_fill"
  t_ours=$(best "$ours" random_fill)
  t_gf=$(best "$work/random_fill")
  ratio=$(ratio "$t_ours" "$t_gf")
  verdict=$(awk "BEGIN{print ($t_ours / $t_gf <= 2) ? \"\" : \"  MISSED\"}")
  printf '%-34s %10s  %-22s %10s  %6s  (target <= 2.0)%s\n' "RANDOM_NUMBER 10^8 REAL*8" "$t_ours" "gfortran -O2" "$t_gf" "$ratio" "$verdict"
else
  echo "RANDOM_NUMBER 10^8 REAL*8: skipped, gfortran is not installed"
fi
