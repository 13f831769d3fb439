#!/bin/bash
# linkprep's outputs in place are always one run's whole set: two runs on
# one base at once leave the files of one of them, and a run ended by
# SIGINT, SIGTERM or SIGHUP leaves older outputs as they were, no work
# folder, and exits with 128 plus the signal's number.
#
# publish_test.sh LINKPREP EXAMPLES
set -u
linkprep=$(realpath "$1")
examples=$(realpath "$2")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run FOLDER NAMES...: with three names, the one fraction between the map loci.
run() {
    local thetas=()
    (($# > 3)) && thetas=(--thetas 0.05)
    # Run in the folder: the scripts name the data files by the base as given.
    (cd "$1" && exec setsid "$linkprep" -l "$examples/linkprep-loci.dat" --script setup --script lsp --script dos \
        "${thetas[@]}" -o fam "$examples/families.txt" "${@:2}" </dev/null >/dev/null 2>&1)
}
two="AFF D1S1"
three="AFF D1S1 D1S2"

# What each run writes alone.
mkdir "$dir/two" "$dir/three" "$dir/both"
run "$dir/two" $two || fail "the two-locus run failed"
run "$dir/three" $three || fail "the three-locus run failed"
files=(fam.PAR fam.PPD fam.par fam.ppd fam.setup.sh fam.lsp.sh fam.BAT fam.KEY)

same_as() {
    for f in "${files[@]}"; do
        [[ -e "$dir/$1/$f" ]] || { [[ -e "$dir/both/$f" ]] && return 1; continue; }
        cmp -s "$dir/$1/$f" "$dir/both/$f" || return 1
    done
}

for round in $(seq 1 30); do
    run "$dir/both" $two &
    a=$!
    run "$dir/both" $three &
    b=$!
    wait $a || fail "round $round: the two-locus run failed"
    wait $b || fail "round $round: the three-locus run failed"
    same_as two || same_as three || fail "round $round: the files in place mix the two runs"
done
ls -A "$dir/both" | grep -q '^[.]linkprep-' && fail "a work folder was left behind"

# A large input, so that the signal comes while families are written.
awk '{ for (k = 1; k <= 20000; k++) lines[k] = lines[k] sprintf("%s%05d%s\n", substr($0, 1, 3), k, substr($0, 9)) }
     END { for (k = 1; k <= 20000; k++) printf "%s", lines[k] }' <(grep -v '^ *$' "$examples/families.txt") >"$dir/big.txt"
for signal in INT TERM HUP; do
    mkdir "$dir/$signal"
    printf 'old\n' >"$dir/$signal/fam.PPD"
    ln -s "$dir/big.txt" "$dir/$signal/big.txt"
    (cd "$dir/$signal" && exec setsid "$linkprep" -l "$examples/linkprep-loci.dat" -o fam --thetas 0.05 big.txt \
        AFF D1S1 D1S2 </dev/null >/dev/null 2>&1) &
    pid=$!
    # Wait until the run has made its work folder, then signal it.
    for _ in $(seq 1 200); do
        ls -A "$dir/$signal" | grep -q '^[.]linkprep-unfinished-' && break
        sleep 0.01
    done
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    expected=$((128 + $(kill -l "$signal")))
    [[ $status == "$expected" ]] || fail "SIG$signal: exit status $status, expected $expected"
    ls -A "$dir/$signal" | grep -q '^[.]linkprep-' && fail "SIG$signal: the work folder was left behind"
    [[ $(cat "$dir/$signal/fam.PPD") == old ]] || fail "SIG$signal: the older fam.PPD was changed"
done

# Drawings in another folder have a work folder there too; a signal removes both.
mkdir -p "$dir/draw/pics"
ln -s "$dir/big.txt" "$dir/draw/big.txt"
(cd "$dir/draw" && exec setsid "$linkprep" -l "$examples/linkprep-loci.dat" -o fam --no-script --draw pics/d.svg \
    big.txt AFF D1S1 </dev/null >/dev/null 2>&1) &
pid=$!
for _ in $(seq 1 200); do
    ls -A "$dir/draw/pics" | grep -q '^[.]linkprep-unfinished-' && break
    sleep 0.01
done
kill -s TERM "$pid"
wait "$pid"
status=$?
[[ $status == 143 ]] || fail "--draw, SIGTERM: exit status $status, expected 143"
ls -A "$dir/draw" "$dir/draw/pics" | grep -q '^[.]linkprep-' && fail "--draw, SIGTERM: a work folder was left behind"
[[ -z $(ls -A "$dir/draw/pics") ]] || fail "--draw, SIGTERM: drawings were put in place"
echo ok
