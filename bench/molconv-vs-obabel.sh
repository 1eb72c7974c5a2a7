#!/usr/bin/env bash
# The converter against Open Babel's own obabel (Debian package openbabel,
# needed only here) on the same work, single-threaded, side by side: runs
# alternate between the two, and each case reports both medians and their
# ratio (molconv / obabel; below 1 is faster). The cases: the 17 sample
# sources; an SDF of 105 molecules (the sample SDF files, repeated); a 2-D
# drawing of cholesterol given 3-D coordinates (obabel --gen3d); a SMILES of
# 51 atoms with hydrogens (retinol) to 3-D.
# Like with like, each case first has molconv write one file for each
# molecule (--to mol, Alchemy like obabel's -oalc; SDF for obabel's 3-D
# builds), then, on a line of its own, both of the viewer's formats, as it
# does by default: a second file written for each molecule, which obabel
# does not do. What else differs: molconv writes each file unnamed and then
# links it under its name (never a partial file under a final name), gives
# each molecule its first view, and reads in a child process within limits
# that loads only the library's plugins its formats need (obabel loads all
# of them). Most of the first case is the same library work in both: the
# CIF sample names its space group only, and the library's reader parses
# its whole table of space groups (about 1.5 billion instructions) for any
# CIF with a cell, whatever it gives of its symmetry. The machine's load is printed with the figures: on a busy
# machine they spread more.
# Usage: [RUNS=N] bench/molconv-vs-obabel.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-9}
molconv=$build/tools/molconv/molconv
[ -x "$molconv" ] || { echo "no $molconv: build first" >&2; exit 1; }
command -v obabel >/dev/null || { echo "no obabel: apt-get install openbabel" >&2; exit 1; }
export OMP_NUM_THREADS=1

work=$(mktemp -d /tmp/molconv-benchXXXXXX)
trap 'rm -rf "$work"' EXIT

samples=(data/molecules/*.{alc,cif,mol2,pdb,sdf,xyz})
[ "${#samples[@]}" -eq 17 ] || echo "note: ${#samples[@]} sample sources, not 17" >&2
sdfs=(data/molecules/*.sdf)
for ((k = 0; k < 105; k++)); do
  cat "${sdfs[k % ${#sdfs[@]}]}"
done > "$work/set105.sdf"
obabel data/molecules/cholesterol.sdf --gen2d -osdf -O "$work/chol2d.sdf" 2>/dev/null
retinol='CC1=C(C(CCC1)(C)C)/C=C/C(=C/C=C/C(=C/CO)/C)/C'

# Wall time of a command in seconds, writing into an empty folder.
seconds() {
  rm -rf "$work/out"
  mkdir "$work/out"
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# case NAME -- MOLCONV ARGS... -- OBABEL ARGS...
case_of() {
  local name=$1
  shift 2
  local ours=() theirs=()
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  : >"$work/a"
  : >"$work/b"
  for ((r = 0; r < runs; r++)); do
    seconds "$molconv" "${ours[@]}" --into "$work/out" >>"$work/a"
    seconds obabel "${theirs[@]}" >>"$work/b"
  done
  local a b
  a=$(median <"$work/a")
  b=$(median <"$work/b")
  awk -v n="$name" -v a="$a" -v b="$b" \
    'BEGIN { printf "%-28s molconv %8.1f ms  obabel %8.1f ms  ratio %.2fx\n", n, a * 1000, b * 1000, a / b }'
}

echo "median of $runs alternating runs each, one thread; load average $(cut -d' ' -f1-3 /proc/loadavg)"
case_of "17 sample sources" -- "${samples[@]}" --to mol -- "${samples[@]}" -oalc -O "$work/out/o.alc" -m
case_of "  both formats" -- "${samples[@]}" -- "${samples[@]}" -oalc -O "$work/out/o.alc" -m
case_of "SDF of 105 molecules" -- "$work/set105.sdf" --to mol -- "$work/set105.sdf" -oalc \
  -O "$work/out/o.alc" -m
case_of "  both formats" -- "$work/set105.sdf" -- "$work/set105.sdf" -oalc -O "$work/out/o.alc" -m
case_of "2-D cholesterol to 3-D" -- "$work/chol2d.sdf" --to mol -- "$work/chol2d.sdf" --gen3d -osdf \
  -O "$work/out/o.sdf"
case_of "  both formats" -- "$work/chol2d.sdf" -- "$work/chol2d.sdf" --gen3d -osdf -O "$work/out/o.sdf"
case_of "SMILES of 51 atoms to 3-D" -- --smiles "$retinol" --to mol -- "-:$retinol" --gen3d -osdf \
  -O "$work/out/o.sdf"
case_of "  both formats" -- --smiles "$retinol" -- "-:$retinol" --gen3d -osdf -O "$work/out/o.sdf"
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
