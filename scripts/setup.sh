#!/usr/bin/env bash
# Installs what a build needs on a Debian machine, when it is missing.
#   scripts/setup.sh           the library and its tests
#   scripts/setup.sh --demo    the library and the demo only (compiler, CMake, Ninja)
#   scripts/setup.sh --bench   also what the benchmarks compare against
#   scripts/setup.sh --win32   also the i686 mingw-w64 C++ compiler (posix
#                              threads) and Wine with its 32-bit part, for the
#                              32-bit Windows build
set -euo pipefail
level=tests
win32=""
for arg in "$@"; do
  case "$arg" in
    --demo) level=demo ;;
    --bench) level=bench ;;
    --win32) win32=yes ;;
    *) echo "usage: $0 [--demo | --bench] [--win32]" >&2; exit 2 ;;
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
i386=""
if [ -n "$win32" ]; then
  command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix)
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  if ! command -v wine >/dev/null || ! dpkg -s wine32:i386 >/dev/null 2>&1; then
    need+=(wine wine32:i386)
    dpkg --print-foreign-architectures | grep -qx i386 || i386=yes
  fi
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  [ -n "$i386" ] && $sudo dpkg --add-architecture i386
  $sudo apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}" >&2
fi
