#!/bin/bash
# A person at a terminal picks the loci: linkprep runs in a tmux
# pseudo-terminal with no locus names, the user types a name that is not
# found, then AFF, then picks D1S1 from the list on a blank line, and
# cancels. The run must go on as if AFF D1S1 had been given. Skips (77)
# without tmux; every wait has a time limit, so it never hangs.
#
# tmux_pick_test.sh LINKPREP EXAMPLES
set -u
linkprep=$1
examples=$2
limit=${LINKPREP_TMUX_TIMEOUT:-30}

. "$(dirname "$0")/../tmux_session.sh" linkprep
pane() { t capture-pane -p -t pick 2>/dev/null; }
fail() {
    echo "FAIL: $*"
    echo "--- screen ---"
    pane
    [[ -e $dir/stderr ]] && { echo "--- stderr ---"; cat "$dir/stderr"; }
    exit 1
}
wait_for() {
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        pane | grep -qF -- "$1" && return 0
        [[ -e $dir/rc ]] && fail "linkprep ended before showing '$1'"
        sleep 0.1
    done
    fail "timed out waiting for '$1'"
}
keys() { t send-keys -t pick "$@" || fail "send-keys $*"; }

cp "$examples/families.txt" "$examples/linkprep-loci.dat" "$dir/"
t -f /dev/null new-session -d -s pick -x 80 -y 25 \
    "cd '$dir' && '$linkprep' -l linkprep-loci.dat --no-script families.txt 2>stderr; echo \$? > rc.tmp; mv rc.tmp rc; sleep 600" ||
    fail "tmux could not start"

wait_for "Enter locus 1 (the one LINKMAP moves) or leave blank to choose from list:"
wait_for "D1S2 C1p34"
keys NOPE Enter
wait_for "NOPE not found"
keys AFF Enter
wait_for "Loci chosen: AFF"
wait_for "Enter locus 2 or leave blank"
keys Enter
wait_for "Choose a locus"
keys Enter
wait_for "Loci chosen: AFF D1S1"
wait_for "Enter locus 3 or leave blank"
keys Escape

deadline=$((SECONDS + limit))
while [[ ! -e $dir/rc ]] && ((SECONDS < deadline)); do sleep 0.1; done
[[ -e $dir/rc ]] || fail "linkprep did not end after the pick was cancelled"
rc=$(cat "$dir/rc")
[[ $rc == 0 ]] || fail "linkprep ended with $rc"
[[ -f $dir/families.PPD && -f $dir/families.PAR ]] || fail "the run did not go on after the pick"
grep -q 'affection, #alleles \[ AFF\]' "$dir/families.PAR" || fail "AFF is not the first locus"
grep -q 'numbered alleles, #alleles \[D1S1\]' "$dir/families.PAR" || fail "D1S1 is not in the .PAR file"
head -1 "$dir/families.PAR" | grep -q '^ 2 ' || fail "the .PAR file does not hold two loci"
grep -q 'not found' "$dir/stderr" && fail "a message of the pick reached standard error"
echo ok
