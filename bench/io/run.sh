#!/usr/bin/env bash
# Runs the I/O workloads against the same work compiled with gfortran -O2
# and against the std::to_chars / std::from_chars lower bounds, in one run,
# and prints the times and ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh --bench
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTVKRMD_TESTS=OFF -DTVKRMD_BENCH=ON >/dev/null
cmake --build "$dir" --target io_workloads >/dev/null
ours=$PWD/$dir/bench/io_workloads
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in bench/io/*.f90; do
  gfortran -O2 "$f" -o "$work/$(basename "$f" .f90)"
done
cd "$work"
"$ours" generate_inputs >/dev/null

# Best of three runs of one command (prints seconds).
best() {
  local best_time=""
  for _ in 1 2 3; do
    t=$("$@" | tail -n 1)
    if [ -z "$best_time" ] || awk "BEGIN{exit !($t < $best_time)}"; then best_time=$t; fi
  done
  echo "$best_time"
}
ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }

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
