# Sourced by every bench/<name>/run.sh: the Release build of a workload
# program and the helpers that time it and compare it. Leaves the shell in
# the repository's top directory.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bench_dir=build-bench

# bench_build [TARGET]: installs what the benchmarks need (gfortran among
# them), builds TARGET (without one, every benchmark) in Release into
# build-bench/ and sets $ours to the program's absolute path.
bench_build() {
  scripts/setup.sh --bench
  cmake -S . -B "$bench_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTVKRMD_TESTS=OFF -DTVKRMD_BENCH=ON >/dev/null
  cmake --build "$bench_dir" ${1:+--target "$1"} >/dev/null
  ours=${1:+$PWD/$bench_dir/bench/$1}
}

# bench_workdir [PARENT]: sets $work to a new scratch directory (under PARENT
# when given), removed when the script exits.
bench_workdir() {
  if [ $# -gt 0 ]; then work=$(mktemp -d -p "$1"); else work=$(mktemp -d); fi
  trap 'rm -rf "$work"' EXIT
}

# best COMMAND...: the lowest of three runs of a command that prints its
# seconds on its last line.
best() {
  local best_time="" t
  for _ in 1 2 3; do
    t=$("$@" | tail -n 1)
    if [ -z "$best_time" ] || awk "BEGIN{exit !($t < $best_time)}"; then best_time=$t; fi
  done
  echo "$best_time"
}

# ratio A B: A / B with two decimals.
ratio() { awk "BEGIN{printf \"%.2f\", $1 / $2}"; }
