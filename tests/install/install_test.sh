#!/usr/bin/env bash
# Installs the built library into a temporary prefix and builds an outside
# program against that copy alone, once with find_package and once with
# pkg-config; each build runs the demo in a scratch directory.
# Usage: install_test.sh <build directory> <source directory>
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

step() { echo "-- $*"; }
run_demo() {
  mkdir -p "$work/run" && (cd "$work/run" && "$@" >"$work/out" 2>"$work/err")
  grep -q 'records read back: *5' "$work/out" || { echo "unexpected output of $*:"; cat "$work/out" "$work/err"; exit 1; }
  rm -rf "$work/run"
}

step "install into a temporary prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -f "$prefix/include/tvkrmd/io_codes.h" ] && [ -f "$prefix/include/tvkrmd/call_builder.hpp" ]

step "find_package(tvkrmd)"
cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DDEMO_SOURCE="$source/examples/demo.cpp" >/dev/null
cmake --build "$work/consumer" >/dev/null
run_demo "$work/consumer/consumer"
run_demo "$work/consumer/consumer_static"
"$work/consumer/headers_c"

step "pkg-config tvkrmd"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
libdir=$(pkg-config --variable=libdir tvkrmd)
# shellcheck disable=SC2046
c++ -std=c++20 "$source/examples/demo.cpp" $(pkg-config --cflags --libs tvkrmd) -Wl,-rpath,"$libdir" \
  -o "$work/demo_pc"
run_demo "$work/demo_pc"
echo "-- an outside program builds against the installed copy both ways"
