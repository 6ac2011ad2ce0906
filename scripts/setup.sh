#!/usr/bin/env bash
# Installs what a build needs on a Debian machine, when it is missing.
#   scripts/setup.sh           the library and its tests
#   scripts/setup.sh --demo    the library and the demo only (compiler, CMake, Ninja)
#   scripts/setup.sh --bench   also what the benchmarks compare against
set -euo pipefail
level=tests
for arg in "$@"; do
  case "$arg" in
    --demo) level=demo ;;
    --bench) level=bench ;;
    *) echo "usage: $0 [--demo | --bench]" >&2; exit 2 ;;
  esac
done
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
if [ "$level" != demo ]; then
  command -v gfortran >/dev/null || need+=(gfortran)
  command -v nm >/dev/null || need+=(binutils)
  command -v pkg-config >/dev/null || need+=(pkg-config)
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
fi
if [ "$level" = bench ]; then
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  [ -f /usr/include/mpfr.h ] || need+=(libmpfr-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}" >&2
fi
