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

# --- The files in place are one run's whole set: after a run whose first
# run fails, its answer file and plot page of an earlier success are gone;
# after a run with one marker, so are the numbered pages and answer files.
dir=$(folder stale)
# GRAND's incompatibility, which only unknown finds, fails run 1 alone.
{ cat "$dir/families.txt"; echo; awk '{ p = index($0, "D1S1"); printf "%-*sD1S2AB      D1S312\n", p + 11, $0 }' "$dir/beyond-nuclear.txt"; } >"$dir/bad.txt"
lp -l loci.dat -o st --run --two-point --plot st.png families.txt AFF D1S1 D1S2 D1S3 || fail "stale: $(cat "$dir/err")"
[[ -e $dir/st.1.hetlod && -e $dir/st-3.png ]] || fail "stale: the first run wrote no st.1.hetlod or st-3.png"
lp -l loci.dat -o st --run --two-point --plot st.png bad.txt AFF D1S1 D1S2 D1S3
[[ $? == 4 ]] || fail "stale: the run with a failing run did not end with 4: $(cat "$dir/err")"
[[ ! -e $dir/st.1.hetlod && -e $dir/st.2.hetlod && -e $dir/st.3.hetlod ]] ||
    fail "stale: the answer file of the failed run stayed: $(ls "$dir")"
[[ -e $dir/st-1.png && -e $dir/st-2.png && ! -e $dir/st-3.png ]] || fail "stale: pages: $(ls "$dir")"
lp -l loci.dat -o st --run --plot st.png families.txt AFF D1S2 || fail "stale, one marker: $(cat "$dir/err")"
[[ $(cd "$dir" && ls st.*.hetlod st*.png | tr '\n' ' ') == "st.1.hetlod st.png " ]] ||
    fail "stale: after one marker: $(ls "$dir")"

# A run that fails after drawing (its family key cannot be replaced) leaves
# the plot as it was, with the rest of the set.
cp "$dir/st.png" "$dir/before.png"
rm "$dir/st.FAM" && mkdir "$dir/st.FAM"
lp -l loci.dat -o st --run --plot st.png families.txt AFF D1S3
[[ $? == 2 ]] || fail "a run whose output cannot be replaced did not end with 2: $(cat "$dir/err")"
cmp -s "$dir/st.png" "$dir/before.png" || fail "a failed run replaced the plot"
rmdir "$dir/st.FAM"

# Two runs at once, with three markers and with one: the set in place is
# one run's, never a mix of answer files.
for m in three one; do
    mkdir "$dir/$m"
    cp "$dir/families.txt" "$dir/loci.dat" "$dir/$m/"
done
set_of() { (cd "$1" && for f in $(ls c.* | LC_ALL=C sort); do echo "$f $(md5sum <"$f")"; done); }
both() { (cd "$1" && setsid "$linkprep" -q -l loci.dat -o c --run --two-point "${@:2}" </dev/null >/dev/null 2>&1); }
both "$dir/three" families.txt AFF D1S1 D1S2 D1S3 || fail "three markers alone"
both "$dir/one" families.txt AFF D1S1 || fail "one marker alone"
for round in $(seq 1 8); do
    both "$dir" families.txt AFF D1S1 D1S2 D1S3 &
    a=$!
    both "$dir" families.txt AFF D1S1 &
    b=$!
    wait $a && wait $b || fail "round $round: a run failed"
    now=$(set_of "$dir")
    [[ $now == "$(set_of "$dir/three")" || $now == "$(set_of "$dir/one")" ]] ||
        fail "round $round: the files in place mix the two runs:"$'\n'"$now"
done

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

# A program that is there but cannot be run is named as such, not as missing.
dir=$(folder programs)
printf '#!/bin/sh\n' >"$dir/bin/mlink"
chmod -x "$dir/bin/mlink"
lp -l loci.dat -o q --run --program-dir bin families.txt AFF D1S1
status=$?
[[ $status -eq 1 ]] || fail "exit $status with mlink not executable, expected 1"
grep -qx "linkprep: bin/mlink is there but is not a program that can be run; make it one (chmod +x) or name another --program-dir" "$dir/err" ||
    fail "message for mlink not executable: $(cat "$dir/err")"

# An outfile.dat that is a folder is said to be one, not an empty file.
cat >"$dir/bin/mlink" <<EOF
#!/bin/sh
$(command -v mlink) && rm outfile.dat && mkdir outfile.dat
EOF
chmod +x "$dir/bin/mlink"
lp -l loci.dat -o q --run --program-dir bin families.txt AFF D1S1
status=$?
[[ $status -eq 4 ]] || fail "exit $status with outfile.dat a folder, expected 4: $(cat "$dir/err")"
grep -q "failed: mlink: outfile.dat is a folder, not the program's output file$" "$dir/err" ||
    fail "message for outfile.dat a folder: $(cat "$dir/err")"

# A malformed line of megabytes, with NUL and control bytes, is quoted as a
# short printable excerpt, in the message and in the summary.
cat >"$dir/bin/mlink" <<EOF
#!/bin/sh
$(command -v mlink) || exit
{ head -c 3000000 /dev/zero | tr '\\0' 'x'; printf '\\000\\033[2J\\n'; cat outfile.dat; } >bad && mv bad outfile.dat
EOF
chmod +x "$dir/bin/mlink"
lp -l loci.dat -o big --run --program-dir bin families.txt AFF D1S1
status=$?
[[ $status -eq 4 ]] || fail "exit $status with a long malformed line, expected 4"
[[ $(wc -c <"$dir/err") -lt 2000 && $(wc -c <"$dir/big.summary.txt") -lt 2000 ]] ||
    fail "a long malformed line was quoted whole"
grep -q "failed: mlink: outfile.dat:1: 'xxxxxxxxxx*\.\.\.' where the LINKAGE heading should be$" "$dir/err" ||
    fail "message for a long malformed line: $(head -c 300 "$dir/err")"
! grep -qaP '[\x00-\x08\x0b-\x1f]' "$dir/err" "$dir/big.summary.txt" || fail "control bytes quoted"

# A lod of 1e308 as mlink prints it, 309 digits, is refused at its line,
# not cut to a number that fits; so is a fraction above 0.5.
huge=$(printf '1%0308d.000000' 0)
cat >"$dir/bin/mlink" <<EOF
#!/bin/sh
$(command -v mlink) || exit
sed '0,/LOD= *[-0-9.]*/s//LOD= $huge/' outfile.dat >bad && mv bad outfile.dat
EOF
lp -l loci.dat -o huge --run --program-dir bin families.txt AFF D1S1
[[ $? -eq 4 ]] || fail "exit status with a lod of 1e308, expected 4"
grep -q "failed: mlink: outfile.dat:[0-9]*: pedigree 1 has the lod '1000*\.\.\.', above the largest that the admixture test takes, 10000$" "$dir/err" ||
    fail "message for a lod of 1e308: $(head -c 300 "$dir/err")"
cat >"$dir/bin/mlink" <<EOF
#!/bin/sh
$(command -v mlink) || exit
sed 's/^THETAS  *0.100/THETAS  0.900/' outfile.dat >bad && mv bad outfile.dat
EOF
lp -l loci.dat -o far --run --program-dir bin families.txt AFF D1S1
[[ $? -eq 4 ]] || fail "exit status with theta 0.900, expected 4"
grep -q "failed: mlink: outfile.dat:[0-9]*: '0.900' is not a recombination fraction from 0 to 0.5$" "$dir/err" ||
    fail "message for theta 0.900: $(head -c 300 "$dir/err")"

# A run with no positive total lod: the summary's maximum and test are
# hetlod's H1 and H2 on the same lods, 0 at theta 0.5 for no linkage.
dir=$(folder negative)
sed 's/AFF 2/AFF X/; s/AFF 1/AFF 2/; s/AFF X/AFF 1/' "$dir/examples.txt" >"$dir/swapped.txt"
lp -l examples.dat -o neg --run --theta-stop 0.1 swapped.txt AFF D1S1 || fail "run without positive lods: $(cat "$dir/err")"
grep -qx '  maximum 0.000000 at theta 0.500 (no positive total lod)' "$dir/neg.summary.txt" ||
    fail "summary maximum: $(grep maximum "$dir/neg.summary.txt")"
(cd "$dir" && setsid "$hetlod" --tsv neg.tsv neg.lods.tsv </dev/null >/dev/null) || fail "hetlod on neg.lods.tsv"
from_tsv=$(awk -F'\t' 'NR == 2 { printf "%.6f %.3f %.3f %.2f %.2f", $7, $8, $6, $4, $5 }' "$dir/neg.tsv")
from_summary=$(awk '/^  maximum/ { m = $2 " " $5 } /admixture test/ { sub(",", "", $8); h = $5 " " $8 " " $10 }
                    END { print m, h }' "$dir/neg.summary.txt")
[[ $from_tsv == "$from_summary" ]] || fail "summary and hetlod's table differ: $from_summary against $from_tsv"

echo ok
