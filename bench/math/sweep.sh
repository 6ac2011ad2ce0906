#!/usr/bin/env bash
# The accuracy sweep of the mathematics entries against MPFR (long; not
# part of the test suite). Prints the maximum error in ulps per function and
# the bit-exact checks of the formula entries.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh --bench
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTVKRMD_TESTS=OFF -DTVKRMD_BENCH=ON >/dev/null
cmake --build "$dir" --target math_accuracy >/dev/null
"$dir/bench/math_accuracy"
