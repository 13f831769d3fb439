#!/bin/bash
# linkprep --run --multipoint with Debian's fastlink: a simulated scan finds
# its trait, windows of two markers agree with two-point lods, a window of
# three agrees with LINKMAP run by hand, and windows that run out of memory
# are run again smaller, or their positions are named. Skips (77) without
# fastlink.
#
# multipoint_test.sh LINKPREP SIMULATE SCAN
#   SIMULATE: tests/linkprep/simulate_scan.py
#   SCAN: tests/fixtures/linkprep/scan (the example families, one of them
#   with a Mendelian error)
set -u
linkprep=$1
simulate=$2
scan=$3
for p in unknown mlink linkmap; do
    command -v $p >/dev/null || { echo "fastlink is not installed: skipped"; exit 77; }
done

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A fresh folder with a simulated scan (options of simulate_scan.py); sets
# dir and loci.
study() {
    dir="$top/$1"
    shift
    mkdir -p "$dir"
    loci=$(/usr/bin/python3 "$simulate" "$dir" "$@") || fail "simulate_scan.py $*"
}

# linkprep in a new session, without a terminal; output in OUT and ERR.
lp() { (cd "$dir" && setsid "$linkprep" "$@" </dev/null >out 2>err); }

# The rows of the multipoint lod table at POSITION as "pedigree lod", sorted.
at_position() { awk -F'\t' -v p="$2" 'NR > 1 && $8 == p { print $4, $6 }' "$1" | sort -n; }

# Lines of "pedigree lod" that agree to TOLERANCE, family by family.
agree() {
    [[ $(wc -l <"$1") -gt 0 && $(wc -l <"$1") -eq $(wc -l <"$2") ]] || return 1
    paste -d' ' "$1" "$2" | awk -v tol="$3" '
        { d = $2 - $4; if (d < 0) d = -d; if ($1 != $3 || d > tol) { print "pedigree " $1 ": " $2 " against " $3 " " $4; bad = 1 } }
        END { exit bad }'
}

# --- The trait at marker 6 (50 cM) of 12 markers 10 cM apart, linked in 60%
# of 60 families: the HLOD peaks near it with alpha near 0.6.
study scan
lp -l scan.dat -o mp --run --multipoint --map scan.map scan.txt $loci || fail "--multipoint: $(cat "$dir/err")"
head -1 "$dir/mp.scan.tsv" | cmp -s - <(printf 'chromosome\tposition\tlod\thlod\talpha\twindow\n') || fail "scan header"
head -1 "$dir/mp.lods.tsv" | cmp -s - <(printf 'run\tloci\tfamily\tpedigree\ttheta\tlod\tchromosome\tposition\n') ||
    fail "lod table header"
# 0 to 110 cM every 2 cM, each scored, and each family at each position.
[[ $(awk -F'\t' 'NR > 1 && $3 != "NA"' "$dir/mp.scan.tsv" | wc -l) -eq 56 ]] || fail "not 56 positions: $(cat "$dir/mp.scan.tsv")"
[[ $(($(wc -l <"$dir/mp.lods.tsv") - 1)) -eq $((56 * 60)) ]] || fail "not 60 families at 56 positions"
read -r position hlod alpha < <(awk -F'\t' 'NR > 1 && (best == "" || $4 > best) { best = $4; p = $2; a = $5 } END { print p, best, a }' "$dir/mp.scan.tsv")
awk -v p="$position" -v a="$alpha" 'BEGIN { d = p - 50; e = a - 0.6; exit !(d * d <= 25 && e * e <= 0.0225) }' ||
    fail "the HLOD peaks at $position cM ($hlod, alpha $alpha), not within 5 cM of 50 with alpha near 0.6"
grep -q "^  maximum HLOD .* on chromosome 1 at $position cM\$" "$dir/mp.summary.txt" || fail "summary: $(cat "$dir/mp.summary.txt")"
grep -qP '^1\t50\.000\t.*\tM05 M06 M07$' "$dir/mp.scan.tsv" || fail "marker 6 is not scored in the window centred on it"
tail -n "$(wc -l <"$dir/mp.summary.txt")" "$dir/out" | cmp -s - "$dir/mp.summary.txt" || fail "summary on standard output"
# The same scan whatever the number of jobs.
cp "$dir/mp.scan.tsv" "$dir/many-jobs.tsv"
lp -q -l scan.dat -o mp --run --multipoint --jobs 1 --map scan.map scan.txt $loci || fail "--jobs 1"
cmp -s "$dir/mp.scan.tsv" "$dir/many-jobs.tsv" || fail "the scan depends on --jobs"
# Batches of at most 7 families give the scan of all at once.
cp "$dir/mp.lods.tsv" "$dir/one-batch.lods.tsv"
lp -q -l scan.dat -o mp --run --multipoint --max-pedigrees 7 --map scan.map scan.txt $loci || fail "--max-pedigrees 7"
cmp -s "$dir/mp.scan.tsv" "$dir/many-jobs.tsv" && cmp -s "$dir/mp.lods.tsv" "$dir/one-batch.lods.tsv" ||
    fail "the scan depends on the batches"
grep -q '^  56 positions on 1 chromosome, 10 LINKMAP windows in 594 units$' "$dir/mp.summary.txt" ||
    fail "not 9 batches of the 66 points: $(head -3 "$dir/mp.summary.txt")"

# A window that fails keeps BASE.runs; --resume runs only its units again.
mkdir "$dir/bin"
ln -s "$(command -v unknown)" "$dir/bin/unknown"
printf '#!/bin/sh\ngrep -q M12 datafile.dat && exit 3\nexec %s\n' "$(command -v linkmap)" >"$dir/bin/linkmap"
chmod +x "$dir/bin/linkmap"
lp -q -l scan.dat -o mp --run --multipoint --program-dir bin --map scan.map scan.txt $loci
status=$?
[[ $status -eq 4 && -d $dir/mp.runs ]] || fail "exit $status with window 10 failing, expected 4 and mp.runs kept"
grep -q '^  8 positions not scored: 1:96.000 .* 1:110.000$' "$dir/mp.summary.txt" || fail "positions of window 10"
printf '#!/bin/sh\nexec %s\n' "$(command -v linkmap)" >"$dir/bin/linkmap"
lp -q -l scan.dat -o mp --run --resume --multipoint --program-dir bin --map scan.map scan.txt $loci ||
    fail "--resume: $(cat "$dir/err")"
grep -qx 'linkprep: 57 of 66 units kept from the earlier run, 9 run now' "$dir/err" || fail "resume: $(cat "$dir/err")"
cmp -s "$dir/mp.scan.tsv" "$dir/many-jobs.tsv" && [[ ! -e $dir/mp.runs ]] || fail "the resumed scan differs"

# --- A window of three markers run by hand: LINKMAP's own steps from M04
# across to M05 (their last point is the trait on M05, 40 cM), one point
# each at 42 and 44 cM, and the trait off the map, from files written here.
mkdir "$dir/hand"
(cd "$dir/hand" && setsid "$linkprep" -l ../scan.dat -o hand --no-script --linkage-files --thetas 0.1,0.1 \
    ../scan.txt AFF M04 M05 M06 </dev/null >/dev/null 2>&1) || fail "--linkage-files AFF M04 M05 M06"
# hand_run NAME ORDER FRACTIONS TRAILER: linkmap on datafile.dat with its
# program, order and trailer replaced; prints "pedigree log10-likelihood"
# of every point.
hand_run() {
    local d="$dir/hand/run-$1"
    mkdir "$d"
    cp "$dir/hand/pedfile.dat" "$d/"
    /usr/bin/python3 - "$dir/hand/datafile.dat" "$d/datafile.dat" "$2" "$3" "$4" <<'PY'
import sys
source, target, order, fractions, trailer = sys.argv[1:]
lines = open(source, "rb").read().decode().split("\r\n")
lines[0] = " 4   0   0   4  << program 4: LINKMAP"
lines[2] = " " + order + " << order of loci"
end = next(i for i, l in enumerate(lines) if "sex difference" in l)
lines = lines[:end] + [" 0 0  << no sex difference, no interference", " " + fractions + "  << recombination values",
                       " " + trailer + "  << locus varied, finishing value, evaluations", ""]
open(target, "wb").write("\r\n".join(lines).encode())
PY
    (cd "$d" && timeout 60 unknown </dev/null >unknown.log 2>&1 && timeout 60 linkmap </dev/null >linkmap.log 2>&1) ||
        fail "unknown or linkmap by hand in $d"
    awk '/^THETAS/ { n++ } /^ *[0-9]+ +-?[0-9.]+ +-?[0-9.]+$/ { print n, $1, $3 }' "$d/outfile.dat"
}
h() { awk -v cm="$1" 'BEGIN { printf "%.5f", 0.5 * (1 - exp(-2 * cm / 100)) }'; }
hand_run off "1 2 3 4" "0.50000 $(h 10) $(h 10)" "1 0.00000 5" | awk '$1 == 1 { print $2, $3 }' >"$dir/hand/off"
location() { join "$dir/hand/off" - | awk '{ printf "%d %.6f\n", $1, $3 - $2 }'; }
hand_run steps "2 1 3 4" "0.00000 $(h 10) $(h 10)" "1 $(h 10) 5" | awk '$1 == 6 { print $2, $3 }' | location >"$dir/hand/40"
hand_run p42 "2 3 1 4" "$(h 10) $(h 2) $(h 8)" "1 $(h 2) 1" | awk '{ print $2, $3 }' | location >"$dir/hand/42"
hand_run p44 "2 3 1 4" "$(h 10) $(h 4) $(h 6)" "1 $(h 4) 1" | awk '{ print $2, $3 }' | location >"$dir/hand/44"
for p in 40 42 44; do
    grep -qP "^1\t$p\.000\t.*\tM04 M05 M06\$" "$dir/mp.scan.tsv" || fail "$p cM is not scored in the window M04 M05 M06"
    at_position "$dir/mp.lods.tsv" "$p.000" >"$dir/hand/scan$p"
    agree "$dir/hand/$p" "$dir/hand/scan$p" 0.0000015 || fail "$p cM differs from LINKMAP by hand"
done

# --- Windows of two markers: with nobody typed at M07, the location score
# on M06 is the two-point lod at 0, and on M07 (10 cM on) the two-point lod
# at the fraction of 10 cM.
study two --untyped 7
lp -q -l scan.dat -o w2 --run --multipoint=2 --map scan.map scan.txt AFF M06 M07 || fail "--multipoint=2: $(cat "$dir/err")"
[[ ! -s $dir/err ]] || fail "a scan of one window reports its progress: $(cat "$dir/err")"
for theta in 0.00000 "$(h 10)"; do
    lp -q -l scan.dat -o mlink --run --theta-start "$theta" --theta-stop "$theta" scan.txt AFF M06 || fail "two-point at $theta"
    awk -F'\t' 'NR > 1 { print $4, $6 }' "$dir/mlink.lods.tsv" | sort -n >"$dir/two-point"
    position=$([[ $theta == 0.00000 ]] && echo 50.000 || echo 60.000)
    at_position "$dir/w2.lods.tsv" $position >"$dir/multipoint"
    agree "$dir/two-point" "$dir/multipoint" 0.0000015 || fail "at $position cM the window of two differs from MLINK at $theta"
done

# Two chromosomes, the second of one marker, with Kosambi's function: the
# lone marker's window of one gives the two-point lod at 0 there.
sed 's/^1 M12 110 /2 M12 110 /' "$dir/scan.map" >"$dir/two.map"
lp -q -l scan.dat -o k --run --multipoint --map-function kosambi --step 2.5 --map two.map scan.txt AFF M05 M06 M12 ||
    fail "two chromosomes: $(cat "$dir/err")"
[[ $(cut -f1,2,6 "$dir/k.scan.tsv" | tail -2 | tr '\t\n' '  ') == "1 50.000 M05 M06 2 110.000 M12 " ]] ||
    fail "the scan of two chromosomes: $(cat "$dir/k.scan.tsv")"
grep -q '^Analysis of k: .* positions 2.500 cM apart (kosambi map function)$' "$dir/k.summary.txt" || fail "kosambi summary"
lp -q -l scan.dat -o lone --run scan.txt AFF M12 || fail "two-point M12"
awk -F'\t' 'NR > 1 && $5 == "0.000" { print $4, $6 }' "$dir/lone.lods.tsv" | sort -n >"$dir/lone"
at_position "$dir/k.lods.tsv" 110.000 >"$dir/k110"
agree "$dir/lone" "$dir/k110" 0.0000015 || fail "the window of one marker differs from MLINK at 0"

# A marker that the map does not hold: named, exit 2, nothing written.
grep -v '^1 M07 ' "$dir/scan.map" >"$dir/short.map"
before=$(ls -A "$dir")
lp -l scan.dat -o short --run --multipoint=2 --map short.map scan.txt AFF M06 M07
status=$?
[[ $status -eq 2 ]] || fail "exit $status for a marker not in the map, expected 2"
grep -qx 'short.map: no line for marker M07, which the analysis uses; add its position' "$dir/err" || fail "message: $(cat "$dir/err")"
[[ $(ls -A "$dir" | grep -v '^out$\|^err$') == "$(grep -v '^out$\|^err$' <<<"$before")" ]] ||
    fail "files written for a map without M07: $(ls -A "$dir")"

# --- Windows too large for fastlink: with linkmap held to 100 MB, the
# windows of four markers with 20 alleles each run out of memory and their
# positions go to windows of three; held to a few MB nothing runs, and
# every position is named.
study large --alleles 20 --families 20 --markers 5
mkdir "$dir/bin"
ln -s "$(command -v unknown)" "$dir/bin/unknown"
held() { printf '#!/bin/sh\nulimit -v %s\nexec %s\n' "$1" "$(command -v linkmap)" >"$dir/bin/linkmap"; chmod +x "$dir/bin/linkmap"; }
held 100000
lp -l scan.dat -o big --run --multipoint=4 --program-dir bin --map scan.map scan.txt $loci ||
    fail "windows retried smaller: exit $?: $(cat "$dir/err")"
grep -qx '  2 windows were too large for fastlink and were tried again one marker smaller' "$dir/big.summary.txt" ||
    fail "the summary does not say that windows were retried: $(cat "$dir/big.summary.txt")"
grep -A2 -P '^ +1 +11  failed  M01 M02 M03 M04$' "$dir/big.summary.txt" | grep -q 'maximum number of haplotypes needed is 1250' ||
    fail "the summary does not name the window that ran out of memory: $(cat "$dir/big.summary.txt")"
[[ $(awk -F'\t' 'NR > 1 && ($3 == "NA" || split($6, m, " ") != 3)' "$dir/big.scan.tsv" | wc -l) -eq 0 ]] ||
    fail "positions not scored in windows of three: $(cat "$dir/big.scan.tsv")"
held 2000
lp -l scan.dat -o none --run --multipoint=2 --program-dir bin --map scan.map scan.txt $loci
status=$?
[[ $status -eq 4 ]] || fail "exit $status when no window could run, expected 4"
grep -qx 'linkprep: 21 positions of the scan were not scored' "$dir/err" || fail "stderr: $(cat "$dir/err")"
grep -q '^  21 positions not scored: 1:0.000 1:2.000 .* 1:40.000$' "$dir/none.summary.txt" ||
    fail "the positions not scored are not named: $(cat "$dir/none.summary.txt")"
[[ $(grep -c -P '\tNA\tNA\tNA\tNA$' "$dir/none.scan.tsv") -eq 21 ]] || fail "scan rows of positions not scored"

# --- Mendelian errors stop a scan before any run, as any run; with
# --wipe-inconsistent the scan goes on without them.
dir="$top/mendel"
mkdir "$dir"
cp "$scan/inconsistent.txt" "$scan/loci.dat" "$dir/"
printf '1 D1S1 0 100\n1 D1S2 4 200\n1 D1S3 9 300\n' >"$dir/d1.map"
lp -q -l loci.dat -o bad --run --multipoint --map d1.map inconsistent.txt AFF D1S1 D1S2 D1S3
status=$?
[[ $status -eq 2 && -s $dir/bad.mendel.tsv && ! -e $dir/bad.scan.tsv ]] || fail "exit $status with Mendelian errors"
grep -q '^linkprep: 3 Mendelian errors in the families:$' "$dir/err" || fail "Mendelian errors: $(cat "$dir/err")"
lp -q -l loci.dat -o bad --run --wipe-inconsistent --multipoint --map d1.map inconsistent.txt AFF D1S1 D1S2 D1S3 ||
    fail "--wipe-inconsistent: $(cat "$dir/err")"
[[ $(awk -F'\t' 'NR > 1 && $3 != "NA"' "$dir/bad.scan.tsv" | wc -l) -eq 6 ]] || fail "wiped scan: $(cat "$dir/bad.scan.tsv")"

# --- A pedigree of 251 whose likelihood fastlink finds zero with the trait
# off the map: no location score can be measured against it, so its window
# fails and its positions are named, never written as numbers of 1e19.
dir="$top/zero"
mkdir "$dir"
/usr/bin/python3 "$(dirname "$simulate")/../../bench/genome_study.py" "$dir/S" >/dev/null 2>&1 ||
    fail "bench/genome_study.py"
grep '^F0001 ' "$dir/S/chrom.txt" >"$dir/f1.txt"
grep -E ' M0(09|10|11) ' "$dir/S/chrom.map" >"$dir/f1.map"
lp -q -o mp -l S/chrom.dat --map f1.map --run --multipoint f1.txt AFF M009 M010 M011
status=$?
[[ $status -eq 4 ]] || fail "exit $status with a likelihood of zero off the map, expected 4"
grep -q 'linkmap: pedigree 1 has a likelihood of zero with the trait unlinked' "$dir/err" ||
    fail "message for a likelihood of zero: $(cat "$dir/err")"
! awk -F'\t' 'NR > 1 && $3 != "NA" && ($3 > 10000 || $3 < -10000)' "$dir/mp.scan.tsv" | grep -q . ||
    fail "scores beyond reason were written: $(head "$dir/mp.scan.tsv")"

echo ok
