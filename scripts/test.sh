#!/usr/bin/env bash
# Builds the library and runs every test suite. --sanitize runs the same
# suites built with AddressSanitizer and UndefinedBehaviorSanitizer;
# --werror builds with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(scripts/build.sh "$@" | tail -n 1)
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
