#!/usr/bin/env bash
# One frame of ours beside one frame of RasMol 2.7.6 (8-bit, no display),
# drawing the same atoms and bonds: 1-pixel wireframe and spacefill 0.37
# (the frame benchmark's ball radius). RasMol's time per frame is that of
# N frames of "rotate y 2" less that of none, over N; runs of the two
# alternate and medians are taken. Ours is bench_frame's median.
#
#   bash bench/peer_rasmol.sh [build folder] [frames N] [runs]
#
# RasMol is a measuring tool here only: apt-get install rasmol.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
frames=${2:-2000}
runs=${3:-5}
rasmol=/usr/lib/rasmol/rasmol.8
bench=$build/bench/bench_frame
[ -x "$rasmol" ] || { echo "peer_rasmol: no 8-bit RasMol at $rasmol (apt-get install rasmol)" >&2; exit 1; }
[ -x "$bench" ] || { echo "peer_rasmol: no $bench (build with benchmarks)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-pdb="$work"

script() {  # molecule file, frames
  echo "load pdb $1"
  echo "wireframe on"
  echo "spacefill 0.37"
  for ((k = 0; k < $2; ++k)); do echo "rotate y 2"; done
  echo "quit"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

now_us() { echo $(($(date +%s%N) / 1000)); }

peer_us() {  # molecule file, width, height: microseconds per frame, one run
  local t0 t1 t2
  t0=$(now_us)
  "$rasmol" -nodisplay -width "$2" -height "$3" <"$work/none.ras" >/dev/null 2>&1
  t1=$(now_us)
  "$rasmol" -nodisplay -width "$2" -height "$3" <"$work/many.ras" >/dev/null 2>&1
  t2=$(now_us)
  awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) -v n="$frames" 'BEGIN { printf "%.1f\n", (b - a) / n }'
}

ours_us() {  # benchmark name: microseconds per frame, one run
  "$bench" --benchmark_filter="^$1\$" --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="\"$1\"" '$1 == name { print $3 }'
}

printf "%-16s %-8s %10s %10s %7s\n" case size "ours (us)" "RasMol" ratio
# The sample as RasMol reads it (it finds the same 865 bonds); the
# synthetic model as the benchmark wrote it.
cp data/molecules/cytochrome-d1crj.pdb "$work/cytochrome.pdb"
for model in cytochrome synthetic1000; do
  script "$work/$model.pdb" 0 >"$work/none.ras"
  script "$work/$model.pdb" "$frames" >"$work/many.ras"
  for size in 640x480 800x600; do
    w=${size%x*}
    h=${size#*x}
    : >"$work/peer" && : >"$work/ours"
    for ((r = 0; r < runs; ++r)); do
      peer_us "$work/$model.pdb" "$w" "$h" >>"$work/peer"
      ours_us "BM_${model}_$size" >>"$work/ours"
    done
    peer=$(median <"$work/peer")
    ours=$(median <"$work/ours")
    awk -v m="$model" -v s="$size" -v o="$ours" -v p="$peer" \
      'BEGIN { printf "%-16s %-8s %10.1f %10.1f %6.2fx\n", m, s, o, p, o / p }'
  done
done
