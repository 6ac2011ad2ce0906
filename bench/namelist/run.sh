#!/usr/bin/env bash
# 10^4 namelist WRITEs of a group, then 10^4 READs of the same file, by this
# library and by the same program compiled with gfortran -O2, in one run;
# prints the times (best of three) and the ratios.
source "$(dirname "$0")/../common.sh"
bench_build nml_workloads
bench_workdir
gfortran -O2 bench/namelist/nml_group.f90 -o "$work/nml_group"
cd "$work"

# Best of three runs: the lowest write and the lowest read time.
best_pair() {
  local w="" r=""
  for _ in 1 2 3; do
    mapfile -t t < <("$@")
    if [ -z "$w" ] || awk "BEGIN{exit !(${t[0]} < $w)}"; then w=${t[0]}; fi
    if [ -z "$r" ] || awk "BEGIN{exit !(${t[1]} < $r)}"; then r=${t[1]}; fi
  done
  echo "$w $r"
}
read -r ours_w ours_r < <(best_pair "$ours")
read -r gf_w gf_r < <(best_pair ./nml_group)
printf '%-16s %10s %10s %12s\n' phase ours gfortran "gfortran/us"
printf '%-16s %10.4f %10.4f %12s\n' "10^4 WRITE" "$ours_w" "$gf_w" "$(ratio "$gf_w" "$ours_w")"
printf '%-16s %10.4f %10.4f %12s\n' "10^4 READ" "$ours_r" "$gf_r" "$(ratio "$gf_r" "$ours_r")"
echo "target: gfortran/us >= 4 both ways"
