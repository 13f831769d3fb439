#!/bin/bash
# linkprep on a records file that another process rewrites in place while
# it runs: every run either writes the output of one whole version of the
# file, or fails naming the change. None may exit 0 with a mix of both.
#
# rewritten_records_test.sh LINKPREP EXAMPLES
set -u
linkprep=$1
examples=$2
dir=$(mktemp -d)
writer=
trap '[[ -n $writer ]] && kill $writer 2>/dev/null && wait $writer 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$dir" || exit 1
cp "$examples/linkprep-loci.dat" loci.dat

# Version A: 3000 copies of the example families under words of their own;
# version B: the same records in another order, so that every place of the
# file holds other text in the other version.
awk 'NF { for (i = 0; i < 3000; i++) line[i] = line[i] sprintf("%-8s", substr($0, 1, 3) sprintf("%05d", i)) substr($0, 9) "\n" }
     END { for (i = 0; i < 3000; i++) printf "%s", line[i] }' "$examples/families.txt" >A.txt
tac A.txt >B.txt

run() { setsid "$linkprep" -q -l loci.dat --thetas 0.05 -o "$1" rec.txt AFF D1S1 D1S2 </dev/null >/dev/null 2>"$1.err"; }
for v in A B; do
    cp $v.txt rec.txt
    run out$v || fail "linkprep on version $v alone: $(tail -1 out$v.err)"
done

cp A.txt rec.txt
# A rewrite every few hundredths of a second: most runs index a whole
# version and meet the next one while they read the families again.
( exec 2>/dev/null; while :; do sleep 0.03; cat B.txt >rec.txt; sleep 0.03; cat A.txt >rec.txt; done ) &
writer=$!
refused=0
for round in $(seq 1 12); do
    rm -f mixed.*
    run mixed
    status=$?
    if [[ $status -eq 0 ]]; then
        { cmp -s mixed.PPD outA.PPD && cmp -s mixed.FAM outA.FAM; } ||
            { cmp -s mixed.PPD outB.PPD && cmp -s mixed.FAM outB.FAM; } ||
            fail "round $round: exit 0 with a pedigree file of neither version"
    elif [[ $status -eq 2 ]]; then
        # Mostly the change is named; a file caught empty, or ending inside a
        # line that a writer has not finished, is refused for what it then is.
        [[ ! -e mixed.PPD ]] || fail "round $round: exit 2, and a pedigree file was written"
        grep -Eq '^rec.txt(: the file changed while it was being read \(.*\); run again when nothing writes to it|: no person records|:[0-9]+: .*)$' mixed.err ||
            fail "round $round: exit 2 without naming the change: $(tail -1 mixed.err)"
        refused=$((refused + 1))
    else
        fail "round $round: exit $status: $(tail -1 mixed.err)"
    fi
done
echo "ok ($refused of 12 runs refused)"
