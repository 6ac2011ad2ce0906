#!/usr/bin/env bash
# The mathematics entries against the bare C library calls they wrap and
# against the same loops compiled with gfortran -O2, in one run: prints the
# seconds of 10^7 calls of each and the ratios.
source "$(dirname "$0")/../common.sh"
bench_build math_calls
bench_workdir
gfortran -O2 bench/math/math_loops.f90 -o "$work/math_loops"
"$ours" > "$work/ours"
"$work/math_loops" > "$work/gfortran"
printf '%-9s %9s %9s %9s %10s %12s\n' workload ours "bare C" gfortran "ours/bare" "ours/gfortran"
join "$work/ours" "$work/gfortran" | while read -r name ours bare gf; do
  if [ "$bare" = "-" ]; then vs_bare="-"; else vs_bare=$(awk "BEGIN{printf \"%.3f\", $ours / $bare}"); fi
  printf '%-9s %9s %9s %9s %10s %12s\n' "$name" "$ours" "$bare" "$gf" "$vs_bare" "$(awk "BEGIN{printf \"%.3f\", $ours / $gf}")"
done
echo "target: ours/bare <= 1.15 for the checked wrappers (sin_d, exp_d, log_d, dpowd)"
