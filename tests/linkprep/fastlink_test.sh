#!/bin/bash
# Runs Debian's fastlink unknown and mlink on linkprep's --linkage-files
# output for the bundled examples, and on LINKAGE files written by hand for
# the same families (two-point, AFF and D1S1). Both runs must succeed and
# print the same lod scores. Skips (77) without fastlink.
#
# fastlink_test.sh LINKPREP EXAMPLES HAND
set -u
linkprep=$1
examples=$2
hand=$3
command -v unknown >/dev/null && command -v mlink >/dev/null || { echo "fastlink is not installed: skipped"; exit 77; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

analyse() {
    (cd "$1" && timeout 60 unknown >unknown.log 2>&1 </dev/null) || fail "unknown failed in $1: $(tail -5 "$1/unknown.log")"
    (cd "$1" && timeout 60 mlink >mlink.log 2>&1 </dev/null) || fail "mlink failed in $1: $(tail -5 "$1/mlink.log")"
    grep -E 'THETAS|LOD=' "$1/mlink.log" >"$1/lods"
}

mkdir "$dir/ours" "$dir/hand"
cp "$examples/families.txt" "$examples/linkprep-loci.dat" "$dir/ours/"
(cd "$dir/ours" && setsid "$linkprep" -l linkprep-loci.dat --no-script --linkage-files families.txt AFF D1S1 \
    </dev/null 2>linkprep.log) || fail "linkprep failed: $(cat "$dir/ours/linkprep.log")"
cp "$hand/datafile.dat" "$hand/pedfile.dat" "$dir/hand/"
analyse "$dir/ours"
analyse "$dir/hand"

# Five thetas from 0.0 to 0.4 (after MLINK's 0.5 reference), three families each.
[[ $(grep -c 'LOD=' "$dir/ours/lods") -ge 15 ]] || fail "mlink printed too few lod scores: $(cat "$dir/ours/lods")"
grep -q 'THETAS  0.000' "$dir/ours/lods" || fail "no lod scores at theta 0"
diff "$dir/hand/lods" "$dir/ours/lods" || fail "the lod scores differ from those of the hand-written files"
cat "$dir/ours/lods"
echo ok
