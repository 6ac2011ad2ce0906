#!/usr/bin/env bash
# Runs the I/O workloads against the same work compiled with gfortran -O2
# and against the std::to_chars / std::from_chars lower bounds, in one run,
# and prints the times and ratios.
source "$(dirname "$0")/../common.sh"
bench_build io_workloads
bench_workdir
for f in bench/io/*.f90; do
  gfortran -O2 "$f" -o "$work/$(basename "$f" .f90)"
done
cd "$work"
"$ours" generate_inputs >/dev/null


printf '%-18s %10s %10s %10s %12s %12s\n' workload ours gfortran lower "gfortran/us" "us/lower"
row() {
  local name=$1 lower=${2:-}
  local t_ours t_gf t_low="-" vs_low="-"
  t_ours=$(best "$ours" "$name")
  t_gf=$(best "./$name")
  if [ -n "$lower" ]; then
    t_low=$(best "$ours" "$lower")
    vs_low=$(ratio "$t_ours" "$t_low")
  fi
  printf '%-18s %10s %10s %10s %12s %12s\n' "$name" "$t_ours" "$t_gf" "$t_low" "$(ratio "$t_gf" "$t_ours")" "$vs_low"
}
row lis_write_real8
row fmt_write_es lower_fmt_write_es
row fmt_read_es
row int_write_i10
row lis_read_int3 lower_read_int3
row lis_read_real3 lower_read_real3
echo "targets: gfortran/us >= 4 everywhere; us/lower <= 1.5 for fmt_write_es, <= 2 for the list-directed reads"
