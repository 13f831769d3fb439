#!/bin/bash
# linkprep --run on simulated studies of a real size, with Debian's fastlink:
# batches of whole families equal separate runs, limits refused before any
# run, Mendelian errors found first, an interrupted scan resumed, and the
# programs' own words on failure. Skips (77) without fastlink.
#
# study_test.sh LINKPREP HETLOD EXAMPLES SIMULATE
set -u
linkprep=$1
hetlod=$2
examples=$3
simulate=$4
for p in unknown mlink; do
    command -v $p >/dev/null || { echo "fastlink is not installed: skipped"; exit 77; }
done

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A fresh folder with a simulated study; the arguments go to the generator.
study() {
    dir="$top/$1"
    shift
    /usr/bin/python3 "$simulate" "$dir" "$@" || fail "simulate_study.py $*"
}

# linkprep in $dir in a new session, without a terminal; output in OUT and ERR.
lp() { (cd "$dir" && setsid "$linkprep" "$@" </dev/null >out 2>err); }

# The lods of outfile.dat in $1 as "theta pedigree lod" (mlink's reference,
# 0.5, left out).
outfile_lods() { awk '/^THETAS/ { t = $2; n++ } /LOD=/ && n > 1 { print t, $1, $5 }' "$1/outfile.dat"; }

# --- 300 families of 8 with 10 markers: --two-point with the trait alone
# runs every marker, in batches, and each family's lods are those of
# separate runs of 100 families each through unknown and mlink.
study big --families 300 --size 8 --markers 10 --seed 3
lp -l loci.dat -o s --run --two-point --jobs 8 study.txt AFF || fail "the scan failed: $(cat "$dir/err")"
[[ $(tail -n +2 "$dir/s.scan.tsv" | cut -f2 | tr '\n' ,) == "AFF M001,AFF M002,AFF M003,AFF M004,AFF M005,AFF M006,AFF M007,AFF M008,AFF M009,AFF M010," ]] ||
    fail "the scan's runs: $(cat "$dir/s.scan.tsv")"
head -1 "$dir/s.scan.tsv" | cmp -s - <(printf 'run\tloci\tfamilies\tmax_lod\tmax_theta\thlod\talpha\ttheta\thet_chisq\thet_p\tlink_chisq\tlink_p\n') ||
    fail "scan table header"
[[ ! -e $dir/s.runs ]] || fail "s.runs is left after the run succeeded"
# By hand: three files of 100 families, each marker run alone.
for b in 0 1 2; do
    awk -v b=$b '{ f = substr($0, 2, 4) + 0 } f > b * 100 && f <= (b + 1) * 100' "$dir/study.txt" >"$dir/batch$b.txt"
done
: >"$dir/hand.lods"
for m in 01 02 03 04 05 06 07 08 09 10; do
    for b in 0 1 2; do
        h="$dir/hand-$m-$b"
        mkdir "$h"
        (cd "$h" && setsid "$linkprep" -q -l ../loci.dat -o h --linkage-files ../batch$b.txt AFF M0$m </dev/null &&
            timeout 60 unknown </dev/null >/dev/null 2>&1 && timeout 60 mlink </dev/null >/dev/null 2>&1) ||
            fail "the hand-made run of M0$m, batch $b"
        # h.FAM names the pedigree numbers of the batch file.
        outfile_lods "$h" | awk -v m="AFF M0$m" 'NR == FNR { word[$1] = $2; next }
            { printf "%s\t%s\t%s\t%s\n", m, word[$2], $1, $3 }' "$h/h.FAM" - >>"$dir/hand.lods"
    done
done
awk -F'\t' 'NR > 1 { print $2 "\t" $3 "\t" $5 "\t" $6 }' "$dir/s.lods.tsv" | sort >"$dir/run.lods"
sort "$dir/hand.lods" | diff - "$dir/run.lods" >/dev/null || fail "batched lods differ from the separate runs"
[[ $(wc -l <"$dir/run.lods") -eq 15000 ]] || fail "expected 300 families x 5 points x 10 runs"
# The summary's HLOD is hetlod's on the same table.
(cd "$dir" && setsid "$hetlod" --tsv h.tsv s.lods.tsv </dev/null >/dev/null 2>&1) || fail "hetlod on s.lods.tsv"
paste <(tail -n +2 "$dir/s.scan.tsv" | cut -f6) <(tail -n +2 "$dir/h.tsv" | cut -f6) |
    awk '{ d = $1 - $2; if (d < 0) d = -d; if (d > 5e-7) bad = 1 } END { exit bad }' ||
    fail "the scan's HLOD differs from hetlod's"
[[ $(tail -n +2 "$dir/s.scan.tsv" | sort -t$'\t' -k6,6g | tail -1 | cut -f2) == "AFF M001" ]] ||
    fail "the HLOD does not peak at the linked marker: $(cat "$dir/s.scan.tsv")"

# --- A family of 1,200 persons is refused before anything runs.
study large --families 3 --size 8 --markers 2 --large-family 1200
lp -l loci.dat -o s --run --two-point study.txt AFF
status=$?
[[ $status -eq 2 ]] || fail "exit $status for a family of 1200, expected 2"
grep -qx 'linkprep: family F0004 (pedigree 4) has 1200 persons, and fastlink takes at most 1000 in one run; analyse it apart with a fastlink built for more persons, and give that limit with --max-persons; nothing was run' "$dir/err" ||
    fail "message: $(cat "$dir/err")"
[[ $(ls "$dir") == $'err\nloci.dat\nout\nstudy.txt' ]] || fail "files written for a refused run: $(ls "$dir")"

# --- The bundled families: --max-pedigrees 7 (and a batch per family)
# gives what the default gives.
dir="$top/bundled"
mkdir "$dir"
cp "$examples/families.txt" "$examples/linkprep-loci.dat" "$dir/"
n=0
for limits in "" "--max-pedigrees 7" "--max-pedigrees 1" "--max-persons 12"; do
    mkdir "$dir/out$((++n))"
    # shellcheck disable=SC2086
    lp -l linkprep-loci.dat -o out$n/fam --run --two-point $limits families.txt AFF D1S1 D1S2 ||
        fail "limits '$limits': $(cat "$dir/err")"
    [[ $n -eq 1 ]] && continue
    for f in fam.lods.tsv fam.summary.txt fam.scan.tsv fam.1.hetlod; do
        cmp -s "$dir/out1/$f" "$dir/out$n/$f" || fail "limits '$limits': $f differs from the default's"
    done
done
# LINKMAP's location scores take their reference batch by batch.
for limits in "" "--max-pedigrees 1"; do
    mkdir "$dir/map$((++n))"
    # shellcheck disable=SC2086
    lp -l linkprep-loci.dat -o map$n/lm --run --linkmap --thetas 0.05 $limits families.txt AFF D1S1 D1S2 ||
        fail "--linkmap, limits '$limits': $(cat "$dir/err")"
done
for f in lm.lods.tsv lm.summary.txt lm.scan.tsv; do
    cmp -s "$dir/map$((n - 1))/$f" "$dir/map$n/$f" || fail "--linkmap: $f in batches differs from one run's"
done

# --- Three families inconsistent at two loci: all found, exit 2, nothing
# run and no other output.
study mendel --families 12 --size 6 --markers 4 --mendel 2:1 --mendel 5:3 --mendel 9:3
lp -l loci.dat -o m --run --two-point study.txt AFF
status=$?
[[ $status -eq 2 ]] || fail "exit $status after Mendelian errors, expected 2"
[[ $(tail -n +2 "$dir/m.mendel.tsv" | cut -f1,4 | sort -u | tr '\t\n' ' ,') == "F0002 M001,F0005 M003,F0009 M003," ]] ||
    fail "m.mendel.tsv: $(cat "$dir/m.mendel.tsv")"
[[ $(ls "$dir" | grep '^m\.') == "m.mendel.tsv" ]] || fail "outputs beside m.mendel.tsv: $(ls "$dir")"
grep -q '^linkprep: 3 Mendelian errors in the families:$' "$dir/err" || fail "count: $(cat "$dir/err")"
# With --wipe-inconsistent the run goes on, and the lods are those of the
# records with those loci blanked in those (nuclear) families.
lp -l loci.dat -o m --run --two-point --wipe-inconsistent study.txt AFF || fail "--wipe-inconsistent: $(cat "$dir/err")"
[[ $(grep -c 'set to unknown in the nuclear family' "$dir/err") -eq 3 ]] || fail "wipe notes: $(cat "$dir/err")"
awk '{ w = 0 }
     /^F0002 / { w = 1 } /^F0005 / || /^F0009 / { w = 3 }
     w { c = 77 + 12 * w; $0 = substr($0, 1, c + 3) "  " substr($0, c + 6) }
     { print }' "$dir/study.txt" | sed 's/ *$//' >"$dir/wiped.txt"
mkdir "$dir/by-hand"
(cd "$dir/by-hand" && setsid "$linkprep" -q -l ../loci.dat -o m --run --two-point ../wiped.txt AFF </dev/null >/dev/null 2>&1) ||
    fail "the hand-wiped records"
cmp -s "$dir/m.lods.tsv" "$dir/by-hand/m.lods.tsv" || fail "wiped lods differ from those of the hand-wiped records"

# --- A scan killed mid-way (SIGKILL to linkprep): --resume runs only the
# missing units and gives the uninterrupted run's outputs, byte for byte.
study resume --families 300 --size 8 --markers 10 --seed 5
mkdir "$dir/whole"
(cd "$dir/whole" && setsid "$linkprep" -q -l ../loci.dat -o s --run --two-point ../study.txt AFF </dev/null >/dev/null 2>&1) ||
    fail "the uninterrupted scan"
(cd "$dir" && exec setsid "$linkprep" -l loci.dat -o s --run --two-point --jobs 1 study.txt AFF </dev/null >out 2>err) &
killer=$!
for _ in $(seq 600); do
    done_units=$(ls "$dir"/s.runs/units/*/result.txt 2>/dev/null | wc -l)
    ((done_units >= 4)) && break
    sleep 0.02
done
# Without job control the background job is linkprep itself.
kill -KILL $killer
wait $killer 2>/dev/null
kept=$(ls "$dir"/s.runs/units/*/result.txt | wc -l)
((kept >= 4 && kept < 30)) || fail "expected the scan cut off mid-way, with $kept of 30 units done"
lp -l loci.dat -o s --run --two-point --theta-stop 0.3 --resume study.txt AFF
status=$?
[[ $status -eq 1 ]] || fail "exit $status for --resume with other options, expected 1"
grep -q "holds the runs of other inputs or options, which --resume cannot take" "$dir/err" || fail "message: $(cat "$dir/err")"
lp -l loci.dat -o s --run --two-point --resume study.txt AFF || fail "--resume: $(cat "$dir/err")"
grep -qx "linkprep: $kept of 30 units kept from the earlier run, $((30 - kept)) run now" "$dir/err" ||
    fail "the units run again: $(cat "$dir/err")"
for f in s.lods.tsv s.summary.txt s.scan.tsv s.PPD s.PAR; do
    cmp -s "$dir/$f" "$dir/whole/$f" || fail "$f after --resume differs from the uninterrupted run's"
done
[[ ! -e $dir/s.runs ]] || fail "s.runs left after the resumed run succeeded"
# Two runs of the same base at once: the second waits for the first's
# units, and each puts one whole set in place.
for i in 1 2; do
    (cd "$dir" && exec setsid "$linkprep" -q -l loci.dat -o s --run --two-point --jobs 1 study.txt AFF </dev/null \
        >/dev/null 2>"both$i.err") &
    pids[i]=$!
    sleep 0.1
done
wait "${pids[1]}" || fail "the first of two runs at once: $(cat "$dir/both1.err")"
wait "${pids[2]}" || fail "the second of two runs at once: $(cat "$dir/both2.err")"
cat "$dir/both1.err" "$dir/both2.err" | grep -q '^linkprep: waiting for the other run that uses .*/s.runs$' ||
    fail "neither run waited for the other: $(cat "$dir/both1.err" "$dir/both2.err")"
cmp -s "$dir/s.lods.tsv" "$dir/whole/s.lods.tsv" && [[ ! -e $dir/s.runs ]] || fail "after two runs at once"

# --- A record of 25 marker entries is refused, and nothing is written.
study wide --families 2 --size 4 --markers 24
lp -l loci.dat --run --two-point study.txt AFF
status=$?
[[ $status -eq 2 ]] || fail "exit $status for 25 marker entries, expected 2"
grep -qx 'study.txt:1: the record has 25 marker entries, and a record holds at most 20; give a larger study as a LINKAGE pedigree file with its parameter file instead' "$dir/err" ||
    fail "message: $(cat "$dir/err")"
[[ $(ls "$dir") == $'err\nloci.dat\nout\nstudy.txt' ]] || fail "files written: $(ls "$dir")"

# --- A failing program's own words: a fastlink limit given too high.
study limit --families 160 --size 4 --markers 1
lp -l loci.dat -o s --run --max-pedigrees 200 study.txt AFF M001
status=$?
[[ $status -eq 4 ]] || fail "exit $status when mlink fails, expected 4"
grep -qx 'linkprep: run 1 of 1 (AFF M001) failed: mlink: ended with status 1: Fatal error detected in procedure inputdata; Error detected reading pedigree record at pedigree151. Maximum number of pedigree records exceeded' "$dir/err" ||
    fail "message: $(cat "$dir/err")"
[[ -e $dir/s.runs/units/0001/failure.txt ]] || fail "the failed unit is not kept for --resume"

# --- A program that hangs: an interrupt ends it and linkprep (143), with
# nothing left in TMPDIR; --timeout ends a unit that runs too long.
dir="$top/hang"
mkdir -p "$dir/bin" "$dir/tmp"
cp "$examples/families.txt" "$examples/linkprep-loci.dat" "$dir/"
ln -s "$(command -v unknown)" "$dir/bin/unknown"
printf '#!/bin/sh\necho $$ >>"%s/pids"\nexec sleep 60\n' "$dir" >"$dir/bin/mlink"
chmod +x "$dir/bin/mlink"
(cd "$dir" && TMPDIR="$dir/tmp" exec setsid "$linkprep" -l linkprep-loci.dat -o h --run --two-point --jobs 2 \
    --program-dir bin families.txt AFF D1S1 D1S2 </dev/null >out 2>err) &
hung=$!
for _ in $(seq 500); do
    [[ -e $dir/pids && $(wc -l <"$dir/pids") -eq 2 ]] && break
    sleep 0.02
done
[[ $(wc -l <"$dir/pids") -eq 2 ]] || fail "the two hanging units did not start"
kill -TERM $hung
wait $hung
status=$?
[[ $status -eq 143 ]] || fail "exit $status after SIGTERM, expected 143"
# Ended, and gone once reaped (a loaded machine may take a moment).
gone() {
    local pid alive
    for _ in $(seq 250); do
        alive=0
        for pid in "$@"; do
            if kill -0 "$pid" 2>/dev/null && [[ $(ps -o stat= -p "$pid") != Z* ]]; then alive=1; fi
        done
        ((alive)) || return 0
        sleep 0.02
    done
    return 1
}
gone $(cat "$dir/pids") || fail "a program outlived linkprep: $(ps -o pid,stat,args -p "$(paste -sd, "$dir/pids")")"
[[ -z $(ls -A "$dir/tmp") && -z $(ls -d "$dir"/.linkprep-unfinished-* 2>/dev/null) ]] ||
    fail "left behind: $(ls -A "$dir/tmp" "$dir")"
# Only the units, kept for --resume.
[[ $(ls "$dir" | grep '^h\.') == h.runs ]] || fail "outputs after the interrupt: $(ls "$dir")"
[[ -z $(ls -d "$dir"/h.runs/units/*/work-* 2>/dev/null) ]] || fail "work folders left: $(ls -R "$dir/h.runs")"
: >"$dir/pids"
start=$SECONDS
lp -l linkprep-loci.dat -o h --run --timeout 1 --program-dir bin families.txt AFF D1S1
status=$?
((SECONDS - start < 20)) || fail "--timeout 1 did not end the unit"
[[ $status -eq 4 ]] || fail "exit $status after --timeout, expected 4"
grep -qx 'linkprep: run 1 of 1 (AFF D1S1) failed: mlink: did not finish within the --timeout of 1 s' "$dir/err" ||
    fail "message: $(cat "$dir/err")"
gone "$(cat "$dir/pids")" || fail "the timed-out program still runs"

echo ok
