#!/usr/bin/env bash
# The reductions along a dimension against the same reductions compiled with
# gfortran -O2 and against a plain C++ loop over the same memory: prints the
# best of five seconds of each and the ratios.
source "$(dirname "$0")/../common.sh"
bench_build reduction_workloads
bench_workdir
gfortran -O2 bench/reductions/reduction_loops.f90 -o "$work/reduction_loops"
"$ours" > "$work/ours"
"$work/reduction_loops" | sed 's/^ *//' > "$work/gfortran"
printf '%-19s %8s %8s %8s %10s %14s\n' workload ours loop gfortran "ours/loop" "ours/gfortran"
join "$work/ours" "$work/gfortran" | while read -r name ours loop gf; do
  printf '%-19s %8s %8s %8s %10s %14s\n' "$name" "$ours" "$loop" "$gf" \
    "$(awk "BEGIN{printf \"%.3f\", $ours / $loop}")" "$(awk "BEGIN{printf \"%.3f\", $ours / $gf}")"
done
echo "targets: ours/gfortran <= 1.0 and ours/loop <= 1.3 on every row"
