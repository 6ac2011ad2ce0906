#!/usr/bin/env bash
# Unformatted transfer against gfortran -O2 and against raw write()/read():
# WRITE then READ of 1 GiB of REAL*8 in 8 records (native, BIG_ENDIAN,
# ZEPD; UNF_MIB=<MiB> sets a smaller total), and 10^6 WRITEs and READs of
# records of three REAL*8. Prints the times (best of three) and the ratios.
source "$(dirname "$0")/../common.sh"
bench_build unf_workloads
bench_workdir "${UNF_BENCH_DIR:-$PWD/$bench_dir}"
gfortran -O2 bench/unformatted/large.f90 -o "$work/gf_large"
gfortran -O2 -fconvert=big-endian bench/unformatted/large.f90 -o "$work/gf_large_be"
gfortran -O2 bench/unformatted/small.f90 -o "$work/gf_small"
cd "$work"
echo "total of the large records: ${UNF_MIB:-1024} MiB"
raw=$(best "$ours" raw)
printf '%-22s %9s %9s %9s %10s %10s\n' workload ours gfortran raw "us/raw" "gfortran/us"
for conv in native big_endian zepd; do
  t=$(best "$ours" large "$conv")
  gf="-"; vs_gf="-"
  if [ "$conv" = native ]; then gf=$(best ./gf_large); fi
  if [ "$conv" = big_endian ]; then gf=$(best ./gf_large_be); fi
  if [ "$gf" != "-" ]; then vs_gf=$(ratio "$gf" "$t"); fi
  printf '%-22s %9s %9s %9s %10s %10s\n' "large $conv" "$t" "$gf" "$raw" "$(ratio "$t" "$raw")" "$vs_gf"
done
t=$(best "$ours" small)
gf=$(best ./gf_small)
printf '%-22s %9s %9s %9s %10s %10s\n' "small 3 x REAL*8" "$t" "$gf" "-" "-" "$(ratio "$gf" "$t")"
echo "targets: large native us/raw <= 1.2; large big_endian us/raw <= 1.5; small gfortran/us >= 4"
