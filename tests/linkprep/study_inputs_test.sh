#!/bin/bash
# linkprep on a study's own files: a PLINK text set written by Debian's
# plink1.9 --recode from a simulated study, the same study as a LINKAGE
# pedigree file with its parameter file, and malformed inputs. Lods are
# checked against LINKAGE files written by hand and run through unknown and
# mlink. Skips (77) without fastlink or plink1.9.
#
# study_inputs_test.sh LINKPREP TESTDIR   (TESTDIR holds the two helpers)
set -u
linkprep=$1
here=$2
for p in unknown mlink plink1.9; do
    command -v $p >/dev/null || { echo "$p is not installed: skipped"; exit 77; }
done
py=/usr/bin/python3
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$top"
lp() { setsid "$linkprep" "$@" </dev/null >out 2>err; }

"$py" "$here/simulate_study.py" raw || fail "simulation"
plink1.9 --file raw --recode --out study >/dev/null || fail "plink1.9 --recode"
plink1.9 --file study --freq --out study >/dev/null || fail "plink1.9 --freq"

# The scan: 60 runs in map order, the peak at the simulated marker.
lp --plink study --model 0.001,0,1,1 --run --two-point -o scan || { cat err; fail "the PLINK scan"; }
# A whole run leaves no units behind, and a second run of the same scan runs.
[ ! -e scan.runs ] || fail "scan.runs stayed after the whole run: $(ls -A scan.runs)"
lp --plink study --model 0.001,0,1,1 --run --two-point -o scan || { cat err; fail "the PLINK scan again"; }
head -1 scan.lods.tsv | grep -qx $'run\tloci\tfamily\tpedigree\ttheta\tlod\tchromosome\tposition' ||
    fail "header: $(head -1 scan.lods.tsv)"
peak=$(awk -F'\t' 'NR > 1 && $5 == "0.000" { s[$2] += $6 } END { for (k in s) print s[k], k }' scan.lods.tsv |
    sort -gr | head -1 | awk '{ print $3 }')
[ "$peak" = snp1_13 ] || fail "the peak is at $peak, not snp1_13"
# Each run's chromosome and position are the map's, and runs go in map order.
awk -F'\t' 'NR > 1 { split($2, l, " "); print $1, l[2], $7, $8 }' scan.lods.tsv | sort -u -k1,1n >placed
awk '{ print NR, $2, $1, $3 }' study.map | diff - placed || fail "chromosome and position columns"
grep -q "Allele frequencies: counted in the typed founders" out || fail "the summary names no frequency rule"

# Two markers against LINKAGE files written by hand.
for m in snp1_13 snp2_04; do
    mkdir "hand-$m"
    "$py" "$here/study_forms.py" study hand $m "hand-$m"
    (cd "hand-$m" && unknown </dev/null >/dev/null 2>&1 && mlink </dev/null >/dev/null 2>&1) || fail "fastlink by hand"
    awk '/^THETAS/ { t = $2; n++ } /LOD=/ && n > 1 { printf "%.3f %d %.4f\n", t, $1, $5 }' "hand-$m/outfile.dat" |
        sort >"hand-$m.lods"
    awk -F'\t' -v m="TRAIT $m" 'NR > 1 && $2 == m { printf "%s %d %.4f\n", $5, $4, $6 }' scan.lods.tsv | sort >"lp-$m.lods"
    [ -s "hand-$m.lods" ] && diff "hand-$m.lods" "lp-$m.lods" || fail "lods of $m differ from the hand-written files"
done

# The same study as a LINKAGE pedigree file and parameter file.
"$py" "$here/study_forms.py" study linkage linkage
lp --linkage-ped linkage.ped --linkage-dat linkage.dat --run --two-point -o lk || { cat err; fail "LINKAGE form"; }
diff <(cut -f1-6 scan.lods.tsv) lk.lods.tsv || fail "the LINKAGE form's lods differ from the PLINK form's"
# ... and with a map, the columns again.
lp --linkage-ped linkage.ped --linkage-dat linkage.dat --map study.map --run --two-point -o lkm || fail "LINKAGE with --map"
cmp scan.lods.tsv lkm.lods.tsv || fail "the LINKAGE form with --map differs"

# As fixed-column records, 19 markers and the trait, named out of map order:
# the runs come in map order, with the same lods as the PLINK form's.
"$py" "$here/study_forms.py" study records 19 rec
named=$(seq -f "M%02g" 1 19 | shuf --random-source=<(yes))
lp -l rec.dat --map rec.map --run --two-point -o rec rec.txt AFF $named || { cat err; fail "the records form"; }
awk -F'\t' 'NR > 1 { split($2, l, " "); print substr(l[2], 2) + 0, $3, $4, $5, $6, $7, $8 }' rec.lods.tsv >rec.rows
awk -F'\t' 'NR > 1 && $1 <= 19 { print $1, $3, $4, $5, $6, $7, $8 }' scan.lods.tsv | diff - rec.rows ||
    fail "the records form's lods differ from the PLINK form's"
awk -F'\t' 'NR > 1 { split($2, l, " "); print $1, l[2] }' rec.lods.tsv | uniq | awk '{ if ($2 != sprintf("M%02d", $1)) exit 1 }' ||
    fail "the records' runs are not in map order"

# A marker of more alleles than fastlink takes is condensed within each
# family and keyed in BASE.KEY.
"$py" - <<'PY'
import random
rng = random.Random(3)
with open("micro.ped", "w") as out:
    for f in range(1, 17):
        par = [[str(100 + rng.randrange(40)) for _ in range(2)] for _ in range(2)]
        out.write("M%d 1 0 0 1 2 %s %s\n" % (f, *par[0]))
        out.write("M%d 2 0 0 2 1 %s %s\n" % (f, *par[1]))
        for k in range(4):
            a, b = rng.choice(par[0]), rng.choice(par[1])
            out.write("M%d %d 1 2 %d %s %s %s\n" % (f, 3 + k, rng.choice([1, 2]), "2" if a == par[0][0] else "1", a, b))
with open("micro.map", "w") as out:
    out.write("1 MS1 10 1000\n")
PY
lp --plink micro --model 0.01,0,1,1 --run -o micro TRAIT MS1 || { cat err; fail "a condensed marker"; }
alleles=$(awk '{ print $7; print $8 }' micro.ped | sort -u | wc -l)
[ "$alleles" -gt 25 ] || fail "the fixture has only $alleles alleles"
grep -q "^MS1, ped " micro.KEY || fail "BASE.KEY does not key MS1: $(head -3 micro.KEY)"
# The key names the alleles by the words of the .ped file.
first=$(awk '$1 == "M1" && $2 == "1" { print $7 }' micro.ped)
sed -n '/^MS1, ped M1$/,/^$/p' micro.KEY | grep -q "^$first -> [1-4]$" || fail "the key does not name allele $first"
grep -q " 3 4  << numbered alleles" micro.PAR || fail "MS1 is not written with four codes"
# A scan's runs condense it alike, and their keys join BASE.KEY.
lp --plink micro --model 0.01,0,1,1 --run --two-point -o microscan || { cat err; fail "a scan of a condensed marker"; }
grep -q "^MS1, ped " microscan.KEY || fail "the scan's BASE.KEY does not key MS1"
cmp <(sed -n '/^MS1, ped M1$/,/^$/p' micro.KEY) <(sed -n '/^MS1, ped M1$/,/^$/p' microscan.KEY) ||
    fail "the scan condensed MS1 otherwise"

# A Mendelian error at one marker of a scan: found before any run, every
# finding in BASE.mendel.tsv, exit 2, no other output and no units left; with
# --wipe-inconsistent the scan runs and the findings are among its outputs.
awk '$1 == "F01" && $2 == "3" { $7 = "T"; $8 = "T" } { print }' study.ped >mendel.ped
cp study.map mendel.map
lp --plink mendel --model 0.001,0,1,1 --run --two-point -o mendel
[ $? -eq 2 ] || fail "a scan with a Mendelian error did not end with 2: $(cat err)"
grep -q $'^F01\t1\tF01/3\tsnp1_01\t' mendel.mendel.tsv || fail "the finding: $(cat mendel.mendel.tsv)"
[ -z "$(ls -d mendel.PPD mendel.lods.tsv mendel.runs 2>/dev/null)" ] || fail "outputs or units after the stop: $(ls)"
lp --plink mendel --model 0.001,0,1,1 --run --two-point --wipe-inconsistent -o mendel ||
    fail "--wipe-inconsistent on the scan: $(cat err)"
grep -q $'^F01\t1\tF01/3\tsnp1_01\t' mendel.mendel.tsv && [ ! -e mendel.runs ] ||
    fail "after --wipe-inconsistent: $(ls)"

# Persons are gathered by family whatever the order of the lines.
shuf --random-source=<(yes) study.ped >shuffled.ped
cp study.map shuffled.map
lp --plink shuffled --model 0.001,0,1,1 --run --two-point -o shuffled || fail "shuffled lines"
# Families are numbered in the order of their first line, so rows are
# matched by family word.
awk -F'\t' 'NR > 1 { print $2, $3, $5, $6 }' scan.lods.tsv | sort >scan.sorted
awk -F'\t' 'NR > 1 { print $2, $3, $5, $6 }' shuffled.lods.tsv | sort | diff scan.sorted - ||
    fail "shuffled lines give other lods"

# Without names, the loci are listed: the "<<" names, or L001, L002, ...
lp --linkage-ped linkage.ped --linkage-dat linkage.dat || fail "listing"
[ "$(awk 'NR <= 2 { print $1, $2 }' out | tr '\n' ' ')" = "A TRAIT 2 snp1_01 " ] || fail "listing: $(head -2 out)"
sed 's/<<.*//' linkage.dat >plain.dat
lp --linkage-ped linkage.ped --linkage-dat plain.dat || fail "listing without names"
[ "$(awk 'NR == 1 || NR == 61 { print $2 }' out | tr '\n' ' ')" = "L001 L061 " ] || fail "generated names: $(head -2 out)"

# 6000 markers: persons hold every genotype, past the 100 phenotypes of a
# pedigree line, and a run takes the one marker that it names.
"$py" - <<'PY'
import random
rng = random.Random(5)
n = 6000
with open("wide.map", "w") as out:
    for m in range(n):
        out.write("1 w%d %g\n" % (m + 1, m * 0.01))
with open("wide.ped", "w") as out:
    for p, line in enumerate(["W 1 0 0 1 2", "W 2 0 0 2 1", "W 3 1 2 1 2"]):
        g = ["1 2"] * n
        g[-1] = ["3 4", "1 2", "3 1"][p]
        out.write(line + " " + " ".join(g) + "\n")
PY
lp --plink wide --model 0.001,0,1,1 --no-script -o wide TRAIT w6000 || { cat err; fail "6000 markers"; }
[ "$(tr -d '\r' <wide.PPD | awk '{ print $10, $11, $12 }' | tr '\n' ' ')" = "2 3 4 1 1 2 2 3 1 " ] ||
    fail "the last of 6000 markers: $(tr -d '\r' <wide.PPD)"

# Founder frequencies as counted by hand, and --freq as plink1.9 gives them.
lp --plink study --model 0.001,0,1,1 -o freq TRAIT snp1_01 || fail "the founder frequencies"
counts=$("$py" "$here/study_forms.py" study counts snp1_01)
expected=$(awk -v c="$counts" 'BEGIN { n = split(c, p, " "); for (i = 1; i <= n; i++) { split(p[i], x, ":"); s += x[2]; v[i] = x[2] }
           for (i = 1; i <= n; i++) printf "%.6E ", v[i] / s }')
got=$(awk '/gene freqs/ { n++ } /gene freqs/ && n == 2 { printf "%s %s ", $1, $2 }' freq.PAR)
[ "$got" = "$expected" ] || fail "founder frequencies $got, by hand $expected"
lp --plink study --model 0.001,0,1,1 --freq study.frq -o frq TRAIT snp1_01 || { cat err; fail "--freq"; }
grep -q "Allele frequencies: read from study.frq" out || fail "the summary does not name study.frq"
# plink1.9 counts founders too: the same frequencies to its four decimals.
maf=$(awk '$2 == "snp1_01" { print $5 }' study.frq)
awk -v m="$maf" '/gene freqs/ { n++ } /gene freqs/ && n == 2 { d = ($1 < $2 ? $1 : $2) - m; if (d < -0.0001 || d > 0.0001) exit 1 }' frq.PAR ||
    fail "--freq gives $(grep -m2 'gene freqs' frq.PAR | tail -1), plink1.9 $maf"

# A parent named but not in the file is added, as for records.
sed 1d study.ped >orphan.ped; cp study.map orphan.map
lp --plink orphan --model 0.001,0,1,1 -o orphan TRAIT snp1_13 || { cat err; fail "a parent not in the file"; }
grep -qx "Adding F01/1, father of F01/3" err || fail "the added parent's note: $(cat err)"
grep -q "1 added parent" out || fail "the summary counts no added parent"

# Malformed inputs: a located message, a non-zero exit, nothing written.
cp study.ped good.ped; cp study.map good.map
bad_case() { # NAME EXPECTED-MESSAGE, with bad.ped/bad.map/bad.lped made before
    local name=$1 message=$2
    shift 2
    rm -f bad.*P* out.*
    if lp "$@" -o badrun; then fail "$name: exit 0"; fi
    grep -qF -- "$message" err || fail "$name: message $(cat err), not $message"
    ls badrun.* >/dev/null 2>&1 && fail "$name: files written"
    true
}
mk() { cp good.ped bad.ped; cp good.map bad.map; }
mk; sed -i '3s/^\(\S* \S* \S* \S*\).*/\1/' bad.ped
bad_case "short line" "bad.ped:3: 4 columns" --plink bad --model 0.001,0,1,1
mk; sed -i '5s/ [ACGT]$//' bad.ped
bad_case "odd alleles" "bad.ped:5: 119 allele columns, an odd number" --plink bad --model 0.001,0,1,1
mk; sed -i '/snp2_07/d' bad.map
bad_case "marker missing from the map" "bad.ped:1: alleles for 60 markers, and the map names 59" --plink bad --model 0.001,0,1,1
mk; sed -n 2p good.ped >>bad.ped
bad_case "person twice" "bad.ped:85: person 2 of family F01 is already on line 2" --plink bad --model 0.001,0,1,1
mk; sed -i '1s/^\(F01 1 0 0\) 1/\1 2/' bad.ped
bad_case "father female" "bad.ped:3: father 1 of 3 is female (line 1)" --plink bad --model 0.001,0,1,1
mk; sed -i '3s/^\(F01 3\) 1 2/\1 1 0/' bad.ped
bad_case "one parent" "bad.ped:3: 3 has only one parent" --plink bad --model 0.001,0,1,1
grep -v snp2_07 good.map >part.map
bad_case "--map without a marker" "part.map: no line for marker snp2_07" --linkage-ped linkage.ped --linkage-dat linkage.dat --map part.map --run --two-point
cp linkage.ped bad.lped; sed -i '4s/^\(\(\S* \)\{6\}\)\S*/\13/' bad.lped
bad_case "allele outside" "bad.lped:4: allele 3 of locus snp1_01 is outside its 2 alleles" --linkage-ped bad.lped --linkage-dat linkage.dat
cp linkage.ped bad.lped; sed -i '6s/ [12]$//' bad.lped
bad_case "LINKAGE short line" "bad.lped:6: 125 columns, and the pedigree columns and the loci need 126" --linkage-ped bad.lped --linkage-dat linkage.dat
# A loop in a PLINK set, which has no column to mark a breaker in: --run
# stops and says how to name one; --loop-breaker breaks it there.
cat >loop.ped <<'PED'
BAKER B1 0 0 1 2 1 1
BAKER B2 0 0 2 1 2 2
BAKER B3 B1 B2 1 2 1 2
BAKER B4 B1 B2 2 2 1 2
BAKER B5 0 0 2 1 2 2
BAKER B6 0 0 1 1 1 2
BAKER B7 B3 B5 1 2 1 2
BAKER B8 B6 B4 2 2 1 1
BAKER B9 B7 B8 1 2 1 1
BAKER B10 B7 B8 2 1 2 1
PED
printf '1 m1 0 100\n' >loop.map
lp --plink loop --model 0.01,0,1,1 --run --two-point -o loop
[ $? -eq 2 ] && grep -q 'through BAKER/B7, BAKER/B3, BAKER/B4, BAKER/B8\. .*give --loop-breaker FAMILY/PERSON' err ||
    fail "an unbroken loop in a PLINK set: $(cat err)"
lp --plink loop --model 0.01,0,1,1 --run --two-point --loop-breaker BAKER/B7 -o loop ||
    fail "--loop-breaker BAKER/B7: $(cat err)"
[ "$(awk -F'\t' 'NR == 2 { print $3 }' loop.scan.tsv)" = 1 ] && grep -c '^ *1 ' loop.PPD | grep -qx 11 ||
    fail "the loop broken at B7: $(cat loop.scan.tsv; cat loop.PPD)"
lp --plink loop --model 0.01,0,1,1 --run --two-point --loop-breaker BAKER/B99 -o loop
[ $? -eq 1 ] && grep -q 'names no person of the study' err || fail "--loop-breaker of no person: $(cat err)"

echo "all study input cases passed"
