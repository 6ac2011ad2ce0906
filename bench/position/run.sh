#!/usr/bin/env bash
# BACKSPACE+READ pairs against the same work compiled with gfortran -O2, in
# one run; prints the times and the ratios (gfortran time / ours).
source "$(dirname "$0")/../common.sh"
bench_build position_workloads
bench_workdir
for f in bench/position/*.f90; do
  gfortran -O2 "$f" -o "$work/$(basename "$f" .f90)"
done
cd "$work"
"$ours" generate_inputs

printf '%-16s %10s %10s %12s\n' workload ours gfortran "gfortran/us"
for name in bsp_variable bsp_stream_lf; do
  t_ours=$(best "$ours" "$name")
  t_gf=$(best "./$name")
  printf '%-16s %10s %10s %12s\n' "$name" "$t_ours" "$t_gf" "$(ratio "$t_gf" "$t_ours")"
done
echo "target: gfortran/us >= 2 on both"
