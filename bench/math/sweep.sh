#!/usr/bin/env bash
# The accuracy sweep of the mathematics entries against MPFR (long; not
# part of the test suite). Prints the maximum error in ulps per function and
# the bit-exact checks of the formula entries.
source "$(dirname "$0")/../common.sh"
bench_build math_accuracy
"$ours"
