#!/usr/bin/env bash
# BACKSPACE+READ pairs against the same work compiled with gfortran -O2, in
# one run; prints the times and the ratios (gfortran time / ours).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTVKRMD_TESTS=OFF -DTVKRMD_BENCH=ON >/dev/null
cmake --build "$dir" --target position_workloads >/dev/null
ours=$PWD/$dir/bench/position_workloads
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in bench/position/*.f90; do
  gfortran -O2 "$f" -o "$work/$(basename "$f" .f90)"
done
cd "$work"
"$ours" generate_inputs

best() {
  local best_time=""
  for _ in 1 2 3; do
    t=$("$@" | tail -n 1)
    if [ -z "$best_time" ] || awk "BEGIN{exit !($t < $best_time)}"; then best_time=$t; fi
  done
  echo "$best_time"
}
printf '%-16s %10s %10s %12s\n' workload ours gfortran "gfortran/us"
for name in bsp_variable bsp_stream_lf; do
  t_ours=$(best "$ours" "$name")
  t_gf=$(best "./$name")
  printf '%-16s %10s %10s %12s\n' "$name" "$t_ours" "$t_gf" "$(awk "BEGIN{printf \"%.2f\", $t_gf / $t_ours}")"
done
echo "target: gfortran/us >= 2 on both"
