#!/usr/bin/env bash
# A genome scan from the PLINK text set examples/study.ped and study.map
# (written by plink1.9 --recode from a simulated study) when Debian's
# fastlink is installed: the trait against each of the 60 markers.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"

echo "-- linkprep --plink study --model 0.001,0,1,1 (the loci)"
"$bin/linkprep" --plink "$here/study" --model 0.001,0,1,1 </dev/null | head -4
if ! command -v unknown >/dev/null || ! command -v mlink >/dev/null; then
    echo "-- fastlink is not installed: no scan"
    exit 0
fi
echo "-- linkprep --plink study --model 0.001,0,1,1 --run --two-point -o study"
"$bin/linkprep" --plink "$here/study" --model 0.001,0,1,1 --run --two-point -q -o study </dev/null 2>/dev/null
echo "-- the three markers of the highest lods summed over the families at theta 0"
awk -F'\t' 'NR > 1 && $5 == "0.000" { s[$2] += $6; c[$2] = $7; p[$2] = $8 }
    END { for (k in s) printf "%.3f\t%s\tchromosome %s, %s cM\n", s[k], k, c[k], p[k] }' study.lods.tsv |
    sort -gr | head -3
