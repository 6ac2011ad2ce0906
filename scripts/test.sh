#!/usr/bin/env bash
# Builds the library and runs every test suite. --sanitize runs the same
# suites built with AddressSanitizer and UndefinedBehaviorSanitizer;
# --win32 runs them cross-built for 32-bit Windows, under Wine; --werror
# builds with warnings as errors. Skipped tests are listed at the end with
# the reason each gave.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(scripts/build.sh "$@" | tail -n 1)
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
case " $* " in *" --win32 "*) win32=yes ;; *) win32="" ;; esac
if [ -n "$win32" ]; then
  export WINEDEBUG=-all
  # The Wine prefix is made once, before the suites start in parallel.
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait || true
fi
status=0
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" || status=$?
# GoogleTest writes "<file>:<line>: Skipped" and then the reason.
log=$dir/Testing/Temporary/LastTest.log
if [ -f "$log" ] && grep -q ': Skipped$' "$log"; then
  echo "Skipped, with their reasons:"
  awk '/^[0-9]+\/[0-9]+ Testing: / { test = $3 } found { print "  " test ": " $0; found = 0 } /: Skipped$/ { found = 1 }' "$log"
fi
exit "$status"
