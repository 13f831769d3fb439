#!/bin/bash
# linkprep --run with Debian's fastlink, checked against the programs run by
# hand and against hetlod. Skips (77) without fastlink.
#
# fastlink_run_test.sh LINKPREP HETLOD EXAMPLES FIXTURES
#   FIXTURES: tests/fixtures/linkprep (hand/ holds LINKAGE files written by
#   hand, scan/ the example families with a third marker, D1S3)
set -u
linkprep=$1
hetlod=$2
examples=$3
fixtures=$4
for p in unknown mlink linkmap; do
    command -v $p >/dev/null || { echo "fastlink is not installed: skipped"; exit 77; }
done

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A fresh folder with the inputs; prints its name.
folder() {
    local d="$top/$1"
    mkdir -p "$d"
    cp "$examples/families.txt" "$d/examples.txt"
    cp "$examples/linkprep-loci.dat" "$d/examples.dat"
    cp "$fixtures/scan/families.txt" "$fixtures/scan/inconsistent.txt" "$fixtures/scan/beyond-nuclear.txt" \
        "$fixtures/scan/loci.dat" "$d/"
    echo "$d"
}

# linkprep in a new session, without a terminal; output in OUT and ERR.
lp() { (cd "$dir" && setsid "$linkprep" "$@" </dev/null >out 2>err); }

# unknown and mlink by hand on datafile.dat and pedfile.dat in $1; prints
# "theta pedigree lod" for every grid point (mlink's reference, 0.5, left out).
by_hand() {
    (cd "$1" && timeout 60 unknown </dev/null >unknown.log 2>&1 && timeout 60 mlink </dev/null >mlink.log 2>&1) ||
        fail "unknown or mlink failed in $1"
    awk '/^THETAS/ { t = $2; n++ } /LOD=/ && n > 1 { print t, $1, $5 }' "$1/outfile.dat" | sort
}

# The rows of RUN in the lod table TSV as "theta pedigree lod", sorted.
rows() { awk -F'\t' -v r="$2" 'NR > 1 && $1 == r { print $5, $4, $6 }' "$1" | sort; }

# Numbers of the same lines differ by at most TOLERANCE.
close_to() {
    paste -d' ' "$1" "$2" | awk -v tol="$3" '
        { if ($1 != $4 || $2 != $5) { print "point " $1 " " $2 " against " $4 " " $5; bad = 1 }
          d = $3 - $6; if (d < 0) d = -d; if (d > tol) { print "lod " $3 " against " $6 " at " $1 " " $2; bad = 1 } }
        END { exit bad }'
}

# hetlod on the answer file of run RUN of BASE reports the summary's test.
same_as_hetlod() {
    local base=$1 run=$2 out
    out=$(cd "$dir" && printf '%s\n\n' "$base.$run.hetlod" | setsid "$hetlod" 2>&1) || fail "hetlod failed on $base.$run.hetlod"
    local h2 het link part
    h2=$(awk '$1 == "H2" && $2 != "vs." { print $2, $3, $4 }' <<<"$out")
    het=$(awk '/Heterogeneity/ { print $6 ", p " $7 }' <<<"$out")
    link=$(awk '/H1 vs. H0/ { print $6 ", p " $7 }' <<<"$out")
    read -r lod alpha theta <<<"$h2"
    part=$(awk -v head="Run $run: " 'index($0, head) == 1 { on = 1; next } /^Run / { on = 0 } on' "$dir/$base.summary.txt")
    grep -qF "max HLOD $lod at alpha $alpha, theta $theta" <<<"$part" &&
        grep -qF "heterogeneity (H2 vs. H1) chi-square $het" <<<"$part" &&
        grep -qF "linkage (H1 vs. H0) chi-square $link" <<<"$part" ||
        fail "run $run of $base: the summary's test differs from hetlod's (H2 $h2, heterogeneity $het, linkage $link): $part"
}

# --- The bundled example: the hand-written files' lods, and hetlod agrees.
dir=$(folder example)
lp -l examples.dat -o fam --run examples.txt AFF D1S1 || fail "--run failed: $(cat "$dir/err")"
mkdir "$dir/hand"
cp "$fixtures/hand/datafile.dat" "$fixtures/hand/pedfile.dat" "$dir/hand/"
by_hand "$dir/hand" >"$dir/hand.lods"
rows "$dir/fam.lods.tsv" 1 >"$dir/run.lods"
[[ $(wc -l <"$dir/run.lods") -eq 15 ]] || fail "expected 5 points for 3 families: $(cat "$dir/fam.lods.tsv")"
diff "$dir/hand.lods" "$dir/run.lods" || fail "--run's lods differ from those of the hand-written files"
head -1 "$dir/fam.lods.tsv" | cmp -s - <(printf 'run\tloci\tfamily\tpedigree\ttheta\tlod\n') || fail "table header"
grep -q $'^1\tAFF D1S1\tBAKER\t2\t0.000\t1.555159$' "$dir/fam.lods.tsv" || fail "no BAKER row at 0.000"
# Standard output: the files written, then the summary.
grep -q '^Files written:.* .*fam.lods.tsv .*fam.summary.txt' "$dir/out" || fail "files written: $(cat "$dir/out")"
tail -n "$(wc -l <"$dir/fam.summary.txt")" "$dir/out" | cmp -s - "$dir/fam.summary.txt" ||
    fail "the summary on standard output differs from fam.summary.txt: $(cat "$dir/out")"
same_as_hetlod fam 1

# 21 points are more than hetlod's dialogue takes: no answer file, and the
# summary says why; the test is still made, as hetlod makes it from the table.
lp -q -l examples.dat -o many --run --theta-increment 0.02 examples.txt AFF D1S1 || fail "21 points: $(cat "$dir/err")"
[[ ! -s $dir/out && ! -e $dir/many.1.hetlod && $(wc -l <"$dir/many.lods.tsv") -eq 64 ]] || fail "21 points"
grep -qx "  no hetlod answer file: 21 points and 3 families, and hetlod's dialogue takes at most 20 and 50; hetlod reads the lod table instead" \
    "$dir/many.summary.txt" || fail "the summary does not name the run that does not fit: $(cat "$dir/many.summary.txt")"
batch=$(cd "$dir" && setsid "$hetlod" many.lods.tsv </dev/null 2>&1) || fail "hetlod on many.lods.tsv: $batch"
h2=$(awk '$1 == "H2" && $2 != "vs." { print $2, $3, $4 }' <<<"$batch")
read -r lod alpha theta <<<"$h2"
grep -qF "max HLOD $lod at alpha $alpha, theta $theta" "$dir/many.summary.txt" ||
    fail "the summary differs from hetlod's batch report on the table ($h2)"

# --- --two-point with three markers: three --linkage-files runs by hand,
# and the same table and summary whatever the number of jobs.
dir=$(folder scan)
lp -l loci.dat -o scan --run --two-point --jobs 1 families.txt AFF D1S1 D1S2 D1S3 || fail "--two-point: $(cat "$dir/err")"
cp "$dir/scan.lods.tsv" "$dir/one.tsv"
cp "$dir/scan.summary.txt" "$dir/one.txt"
for k in 1 2 3; do
    grep -q "^run $k of 3 (AFF D1S$k): done in [0-9.]* s\$" "$dir/err" || fail "no progress line for run $k: $(cat "$dir/err")"
    mkdir "$dir/m$k"
    cp "$dir/families.txt" "$dir/loci.dat" "$dir/m$k/"
    (cd "$dir/m$k" && setsid "$linkprep" -l loci.dat --no-script --linkage-files families.txt AFF D1S$k \
        </dev/null >/dev/null 2>&1) || fail "--linkage-files for D1S$k"
    by_hand "$dir/m$k" >"$dir/m$k.lods"
    rows "$dir/scan.lods.tsv" $k >"$dir/r$k.lods"
    diff "$dir/m$k.lods" "$dir/r$k.lods" || fail "two-point run $k differs from --linkage-files with AFF D1S$k"
    same_as_hetlod scan $k
done
lp -l loci.dat -o scan --run --two-point --jobs 3 families.txt AFF D1S1 D1S2 D1S3 || fail "--jobs 3: $(cat "$dir/err")"
cmp "$dir/one.tsv" "$dir/scan.lods.tsv" || fail "the table depends on --jobs"
cmp "$dir/one.txt" "$dir/scan.summary.txt" || fail "the summary depends on --jobs"

# --plot: hetlod's pages, one file per run for SVG, each naming its run.
lp -q -l loci.dat -o scan --run --two-point --plot pages.svg families.txt AFF D1S1 D1S2 D1S3 || fail "--plot: $(cat "$dir/err")"
for k in 1 2 3; do
    # The page parses as XML, and a text of it is the run's title.
    /usr/bin/python3 -c '
import sys, xml.etree.ElementTree as tree
texts = ["".join(e.itertext()).strip() for e in tree.parse(sys.argv[1]).getroot().iter("{http://www.w3.org/2000/svg}text")]
sys.exit(0 if sys.argv[2] in texts else "no title %r in %r" % (sys.argv[2], texts))' "$dir/pages-$k.svg" "$k (AFF D1S$k)" ||
        fail "pages-$k.svg is no page of run $k"
done
grep -qx 'Plot, a page per run that succeeded: pages-1.svg pages-2.svg pages-3.svg' "$dir/scan.summary.txt" ||
    fail "the summary does not name the plot pages"

# --- --linkmap with two loci: the location scores at MLINK's grid points
# are MLINK's lods, within the rounding of the printed likelihoods.
dir=$(folder linkmap)
lp -l examples.dat -o lm --run --linkmap examples.txt AFF D1S1 || fail "--linkmap: $(cat "$dir/err")"
lp -l examples.dat -o ml --run examples.txt AFF D1S1 || fail "--run: $(cat "$dir/err")"
rows "$dir/ml.lods.tsv" 1 >"$dir/mlink.lods"
for r in 1 2; do
    rows "$dir/lm.lods.tsv" $r | awk '$1 != "0.500"' >"$dir/lm$r.lods"
    close_to "$dir/lm$r.lods" "$dir/mlink.lods" 0.0000015 || fail "LINKMAP run $r differs from MLINK"
    [[ $(rows "$dir/lm.lods.tsv" $r | awk '$1 == "0.500" && $3 != "0.000000"' | wc -l) -eq 0 ]] ||
        fail "run $r: the location score off the map is not 0"
done
grep -q $'^1\t\\[AFF\\] D1S1\t' "$dir/lm.lods.tsv" && grep -q $'^2\tD1S1 \\[AFF\\]\t' "$dir/lm.lods.tsv" ||
    fail "LINKMAP runs not named by their order: $(cut -f2 "$dir/lm.lods.tsv" | sort -u)"

# With three loci every run gives a location score at each of its six
# points for every family.
lp -l loci.dat -o lm3 --run --linkmap --thetas 0.05 families.txt AFF D1S1 D1S2 || fail "--linkmap, 3 loci: $(cat "$dir/err")"
for r in 1 2 3; do
    [[ $(rows "$dir/lm3.lods.tsv" $r | awk '$3 ~ /^-?[0-9]+\.[0-9][0-9][0-9][0-9][0-9][0-9]$/' | wc -l) -eq 18 ]] ||
        fail "run $r has not 6 points for 3 families: $(rows "$dir/lm3.lods.tsv" $r)"
done
grep -q '^Run 2: D1S1 \[AFF\] D1S2 (LINKMAP)$' "$dir/lm3.summary.txt" || fail "summary of the LINKMAP runs"
# Where the runs meet, at a map locus, they score alike: AFF on D1S1 from
# runs 1 and 2, on D1S2 (0.05 along) from runs 2 and 3.
at() { rows "$dir/lm3.lods.tsv" $1 | awk -v t="$2" '$1 == t { $1 = "x"; print }'; }
close_to <(at 1 0.000) <(at 2 0.000) 0.0000015 || fail "runs 1 and 2 differ on D1S1"
close_to <(at 2 0.050) <(at 3 0.000) 0.0000015 || fail "runs 2 and 3 differ on D1S2"

# --- A Mendelian inconsistency at D1S1 (ANDERSEN's children): found before
# any run, every finding in bad.mendel.tsv, exit 2 and nothing else written.
dir=$(folder inconsistent)
lp -l loci.dat -o bad --run --two-point inconsistent.txt AFF D1S1 D1S2 D1S3
status=$?
[[ $status -eq 2 ]] || fail "exit $status after Mendelian errors, expected 2"
[[ $(cut -f1,3,4 "$dir/bad.mendel.tsv" | tr '\t\n' ' |') == "family person locus|ANDERSEN ANDERSENA3 D1S1|ANDERSEN ANDERSENA4 D1S1|ANDERSEN ANDERSENA5 D1S1|" ]] ||
    fail "bad.mendel.tsv: $(cat "$dir/bad.mendel.tsv")"
grep -q '^linkprep: 3 Mendelian errors in the families:$' "$dir/err" || fail "no count of the findings: $(cat "$dir/err")"
[[ $(ls "$dir" | grep -c '^bad') -eq 1 ]] || fail "files beside bad.mendel.tsv: $(ls "$dir")"
# With --wipe-inconsistent D1S1 is unknown in that nuclear family, and the
# run goes on.
lp -l loci.dat -o bad --run --two-point --wipe-inconsistent inconsistent.txt AFF D1S1 D1S2 D1S3 ||
    fail "--wipe-inconsistent: $(cat "$dir/err")"
grep -q '^linkprep: locus D1S1 set to unknown in the nuclear family of ANDERSENA1 and ANDERSENA2 (family ANDERSEN)$' "$dir/err" ||
    fail "no note of the wipe: $(cat "$dir/err")"
[[ $(cut -f1 "$dir/bad.lods.tsv" | sort -u | tr '\n' ' ') == "1 2 3 run " && -e $dir/bad.mendel.tsv && ! -e $dir/bad.runs ]] ||
    fail "the wiped run's outputs: $(ls "$dir")"

# --- An error that no nuclear family shows: GRAND's untyped father must
# carry a 4 for his child, which his parents cannot give. unknown finds it;
# its words and the family end the run (exit 4).
lp -l loci.dat -o g --run beyond-nuclear.txt AFF D1S1
status=$?
[[ $status -eq 4 ]] || fail "exit $status after unknown's incompatibility, expected 4"
grep -qx 'linkprep: run 1 of 1 (AFF D1S1) failed: unknown: pedigree 1 (family GRAND): One incompatibility involves the family in which person 1 is a parent; ERROR: Incompatibility detected in this family for locus 2 (D1S1)' "$dir/err" ||
    fail "no message of the failed run: $(cat "$dir/err")"
grep -A1 '^Run 1: AFF D1S1 (MLINK)$' "$dir/g.summary.txt" | grep -q '^  failed: unknown: pedigree 1' ||
    fail "the summary does not list run 1 as failed"
[[ -e $dir/g.runs/units/0001/failure.txt ]] || fail "the failed unit is not kept"

# --- The programs from --program-dir, and output that is not in shape: the
# file and the line are named and that run alone stops.
dir=$(folder programs)
mkdir "$dir/bin"
ln -s "$(command -v unknown)" "$dir/bin/unknown"
cat >"$dir/bin/mlink" <<EOF
#!/bin/sh
$(command -v mlink) || exit
# Run 2's output ends inside its first table.
if grep -q D1S2 datafile.dat; then head -9 outfile.dat >cut && mv cut outfile.dat; fi
EOF
chmod +x "$dir/bin/mlink"
lp -l loci.dat -o p --run --two-point --program-dir bin families.txt AFF D1S1 D1S2
status=$?
[[ $status -eq 4 ]] || fail "exit $status after output out of shape, expected 4: $(cat "$dir/err")"
grep -q '^linkprep: run 2 of 2 (AFF D1S2) failed: mlink: outfile.dat:9: the file ends after 1 of 3 pedigree lines$' "$dir/err" ||
    fail "no file and line for the cut output: $(cat "$dir/err")"
[[ $(cut -f1 "$dir/p.lods.tsv" | sort -u | tr '\n' ' ') == "1 run " ]] || fail "table after output out of shape"

# A --program-dir without the analysis program: named, exit 1, nothing new.
rm "$dir/bin/mlink"
before=$(ls -A "$dir")
lp -l loci.dat -o q --run --program-dir bin families.txt AFF D1S1
status=$?
[[ $status -eq 1 ]] || fail "exit $status without mlink in --program-dir, expected 1"
grep -qx "linkprep: mlink is not in bin; Debian's fastlink package provides it" "$dir/err" || fail "message: $(cat "$dir/err")"
[[ $(ls -A "$dir") == "$before" ]] || fail "files written without mlink: $(ls -A "$dir")"

# A folder of the runs' name that holds files of the user's is not taken.
dir=$(folder taken)
mkdir "$dir/fam.runs"
echo mine >"$dir/fam.runs/notes.txt"
lp -l examples.dat -o fam --run examples.txt AFF D1S1
status=$?
[[ $status -eq 1 ]] || fail "exit $status with a foreign fam.runs, expected 1"
grep -q 'fam.runs holds files that are not the units of a run; move them, or name another base with --output$' "$dir/err" ||
    fail "message: $(cat "$dir/err")"
[[ $(ls -A "$dir/fam.runs") == notes.txt && -z $(ls "$dir" | grep '^fam\.[^r]') ]] || fail "files touched: $(ls -A "$dir" "$dir/fam.runs")"

echo ok
