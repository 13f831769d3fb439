#!/bin/bash
# linkprep's outputs in place are always one run's whole set: two runs on
# one base at once leave the files of one of them, and a run ended by
# SIGINT, SIGTERM or SIGHUP leaves older outputs as they were, no work
# folder, and exits with 128 plus the signal's number.
#
# With the rename-failure shim, the Nth rename or link of the publish fails,
# or a SIGTERM arrives just before it, for every N: the files in place are
# then the old set (exit 2, or 143 for the signal) or the new set (exit 0),
# never a mix. A run of another kind removes the files that only the
# earlier run wrote.
#
# publish_test.sh LINKPREP EXAMPLES RENAME_SHIM
set -u
linkprep=$(realpath "$1")
examples=$(realpath "$2")
shim=$(realpath "$3")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# A sanitized build would refuse the shim, preloaded before its runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0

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

# The files in place with their bytes, CONDENSE.KEY (which each run adds
# to) and the inputs left out.
state() {
    (cd "$1" && for f in $(ls -A | LC_ALL=C sort); do
        case $f in families.txt | CONDENSE.KEY) ;; *) echo "$f $(md5sum <"$f")" ;; esac
    done)
}
mkdir "$dir/steps"
cp "$examples/families.txt" "$dir/steps/"
run "$dir/steps" $three || fail "the three-locus run failed"
old=$(state "$dir/steps")
run "$dir/steps" $two || fail "the two-locus run failed"
new=$(state "$dir/steps")
put_back=0
for n in $(seq 1 24); do
    for how in fail signal; do
        run "$dir/steps" $three || fail "putting back the three-locus set"
        signal=
        [[ $how == signal ]] && signal=15
        FAIL_RENAME_AT=$n FAIL_RENAME_SIGNAL=$signal LD_PRELOAD=$shim run "$dir/steps" $two
        status=$?
        now=$(state "$dir/steps")
        ls -A "$dir/steps" | grep -q '^[.]linkprep-' && fail "$how at $n: a work folder was left behind"
        if [[ $now == "$new" ]]; then
            [[ $status == 0 ]] || fail "$how at $n: the new set is in place, and the exit status is $status"
        elif [[ $now == "$old" ]]; then
            expected=2
            [[ $how == signal ]] && expected=143
            [[ $status == "$expected" ]] || fail "$how at $n: the old set is in place, and the exit status is $status"
            put_back=$((put_back + 1))
        else
            fail "$how at $n: the files in place mix the two sets:"$'\n'"$now"
        fi
    done
done

((put_back >= 20)) || fail "only $put_back of the failures and signals put the old set back"

# After a run with scripts and the LINKAGE files, a run with neither leaves
# none of them: the files in place are what that run writes alone.
mkdir "$dir/kinds" "$dir/alone"
for d in kinds alone; do cp "$examples/families.txt" "$dir/$d/"; done
lp() {
    (cd "$1" && exec setsid "$linkprep" -l "$examples/linkprep-loci.dat" -o fam "${@:2}" families.txt AFF D1S1 \
        </dev/null >/dev/null 2>&1)
}
lp "$dir/kinds" --linkage-files --script setup --script lsp --script dos || fail "the run with every file failed"
lp "$dir/kinds" --no-script || fail "the --no-script run failed"
lp "$dir/alone" --no-script || fail "the --no-script run alone failed"
[[ $(state "$dir/kinds") == "$(state "$dir/alone")" ]] ||
    fail "files of the earlier run stayed:"$'\n'"$(state "$dir/kinds")"
echo ok
