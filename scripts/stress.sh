#!/usr/bin/env bash
# Builds the stress suite (tests/stress) and runs it several times in a row,
# stopping at the first failure.
#
#   scripts/stress.sh [--repeat N]              the ordinary build (build/)
#   scripts/stress.sh --sanitize [--repeat N]   AddressSanitizer and UBSan (build-sanitize/)
#   scripts/stress.sh --tsan [--repeat N]       ThreadSanitizer (build-tsan/)
#
# The default is 20 runs.
set -euo pipefail
cd "$(dirname "$0")/.."
repeat=20
mode=plain
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=$2; shift 2 ;;
    --tsan) mode=tsan; shift ;;
    --sanitize) mode=sanitize; shift ;;
    *) echo "usage: $0 [--tsan | --sanitize] [--repeat N]" >&2; exit 2 ;;
  esac
done
scripts/setup.sh
case "$mode" in
  plain) dir=build; extra=() ;;
  sanitize) dir=build-sanitize; extra=(-DTVKRMD_SANITIZE=ON -DTVKRMD_BENCH=OFF) ;;
  tsan) dir=build-tsan; extra=(-DTVKRMD_TSAN=ON -DTVKRMD_BENCH=OFF) ;;
esac
cmake -S . -B "$dir" -G Ninja -DTVKRMD_WERROR=ON "${extra[@]}" >/dev/null
cmake --build "$dir" --target test_stress >&2
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for i in $(seq 1 "$repeat"); do
  if ! timeout 600 "$dir/tests/test_stress" --gtest_brief=1 >"$dir/stress-run.log" 2>&1; then
    echo "stress run $i of $repeat failed ($mode):" >&2
    tail -n 40 "$dir/stress-run.log" >&2
    exit 1
  fi
done
echo "stress: $repeat runs in a row passed ($mode)"
