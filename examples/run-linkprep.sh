#!/usr/bin/env bash
# Prepares a LINKAGE analysis of examples/families.txt with linkprep and,
# when Debian's fastlink is installed, runs unknown and mlink on it.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cp "$here/families.txt" "$here/linkprep-loci.dat" "$out/"
cd "$out"

echo "-- linkprep -l linkprep-loci.dat families.txt (the locus table)"
"$bin/linkprep" -l linkprep-loci.dat families.txt </dev/null

echo "-- linkprep -l linkprep-loci.dat --script setup --script lsp --script dos --thetas 0.05 families.txt AFF D1S1 D1S2"
"$bin/linkprep" -l linkprep-loci.dat --script setup --script lsp --script dos --thetas 0.05 \
    families.txt AFF D1S1 D1S2 </dev/null
ls
echo "-- families.PPD"
tr -d '\r' < families.PPD
echo "-- CONDENSE.KEY"
cat CONDENSE.KEY
echo "-- families.FAM"
cat families.FAM

echo "-- linkprep -l linkprep-loci.dat --no-script --draw families.pdf --draw-markers D1S2 families.txt AFF D1S1 (the drawings)"
"$bin/linkprep" -l linkprep-loci.dat --no-script --draw families.pdf --draw-markers D1S2 families.txt AFF D1S1 </dev/null

echo "-- linkprep -l linkprep-loci.dat --no-script --linkage-files families.txt AFF D1S1"
"$bin/linkprep" -l linkprep-loci.dat --no-script --linkage-files families.txt AFF D1S1 </dev/null
if command -v unknown >/dev/null && command -v mlink >/dev/null; then
    echo "-- unknown && mlink"
    unknown >unknown.log </dev/null
    mlink >mlink.log </dev/null
    grep -E 'THETAS|LOD=' mlink.log
    echo "-- linkprep -l linkprep-loci.dat -o fam --run families.txt AFF D1S1"
    "$bin/linkprep" -l linkprep-loci.dat -o fam --run families.txt AFF D1S1 </dev/null
    echo "-- fam.lods.tsv"
    cat fam.lods.tsv
else
    echo "-- fastlink is not installed: unknown and mlink not run"
fi
