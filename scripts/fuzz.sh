#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/, and runs each over its
# corpus for a bounded time. New inputs go to build-fuzz/corpus/<target>/
# (seeded from fuzz/corpus/<target>/), findings to build-fuzz/findings/.
#
#   scripts/fuzz.sh                  each target for 30 seconds (CI)
#   scripts/fuzz.sh --minutes N      each target for N minutes
#   scripts/fuzz.sh --seconds N      each target for N seconds
#   scripts/fuzz.sh --target NAME    only fuzz_NAME (repeatable)
#   scripts/fuzz.sh --seed N         the fuzzer's random seed (default: a new one
#                                    each run; CI gives a fixed one, so that a
#                                    run there repeats the same inputs)
#
# fuzz_open opens files under hostile names, so it runs only in a sandbox:
# a private mount namespace in which every mount is read-only except a
# tmpfs on /tmp, as an unprivileged user, without network. Where such a
# namespace cannot be made, that target is skipped (and said so), never run
# outside it.
#
# Prints the executions of each target and exits 1 when any target found
# something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=30
seed=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) seconds=$(( $2 * 60 )); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --target) targets+=("fuzz_$2"); shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    *) echo "usage: $0 [--minutes N | --seconds N] [--seed N] [--target NAME]..." >&2; exit 2 ;;
  esac
done

scripts/setup.sh
need=()
command -v clang++ >/dev/null || need+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
fi

dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DTVKRMD_FUZZ=ON -DTVKRMD_SANITIZE=ON \
  -DTVKRMD_TESTS=OFF -DTVKRMD_BENCH=OFF -DTVKRMD_WERROR=ON >/dev/null
cmake --build "$dir" >&2
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$dir/findings" "$dir/logs"
fuzz_flags=(-max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 -seed="$seed")

# The sandbox: an unprivileged user (nobody when started as root) in new
# user, mount and network namespaces; every mount made read-only, a tmpfs on
# /tmp, and the target run there on a copy of its seeds.
sandbox_body='
set -e
awk "{print \$5}" /proc/self/mountinfo | sort -r | while read -r m; do
  mount -o remount,bind,ro "$m" 2>/dev/null || { echo "sandbox: cannot make $m read-only" >&2; exit 1; }
done
mount -t tmpfs -o size=512m,mode=0700 tmpfs /tmp
mkdir /tmp/corpus /tmp/work
cp "$2"/* /tmp/corpus/
cd /tmp/work
shift 2
exec "$0" -artifact_prefix=/tmp/work/ /tmp/corpus "$@"
'
sandboxed() {
  local prefix=()
  [ "$(id -u)" -eq 0 ] && prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${prefix[@]}" unshare --user --map-root-user --mount --net sh -c "$sandbox_body" "$@"
}
sandbox_works() {
  command -v unshare >/dev/null || return 1
  local seeds
  seeds=$(mktemp -d /var/tmp/tvkrmd-fuzz.XXXXXX)
  chmod a+rX "$seeds"
  touch "$seeds/seed"
  chmod a+r "$seeds/seed"
  sandboxed /bin/true sh "$seeds" >/dev/null 2>&1
  local works=$?
  rm -rf "$seeds"
  return "$works"
}

failed=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  log="$dir/logs/$t.log"
  status=0
  if [ "$t" = fuzz_open ]; then
    if ! sandbox_works; then
      echo "$t: skipped: no unprivileged mount namespace can be made here" >&2
      continue
    fi
    # The tmpfs covers /tmp inside the sandbox, and the tree itself may lie
    # under /tmp: the target and its seeds are staged in /var/tmp first, where
    # the unprivileged user can read them.
    stage=$(mktemp -d /var/tmp/tvkrmd-fuzz.XXXXXX)
    cp "$dir/fuzz/$t" "$stage/$t"
    mkdir "$stage/seeds"
    cp fuzz/corpus/"$name"/* "$stage/seeds/"
    chmod -R a+rX "$stage"
    sandboxed "$stage/$t" x "$stage/seeds" "${fuzz_flags[@]}" >"$log" 2>&1 || status=$?
    rm -rf "$stage"
  else
    mkdir -p "$dir/corpus/$name"
    "$dir/fuzz/$t" "${fuzz_flags[@]}" -artifact_prefix="$dir/findings/$t-" \
      "$dir/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    failed=1
    echo "$t: FINDING after ${runs:-?} executions (log: $log)"
    grep -E "ERROR|SUMMARY|fuzz finding|runtime error|Base64" "$log" | head -n 8
  else
    echo "$t: ${runs:-?} executions in ${seconds}s, no finding"
  fi
done
exit "$failed"
