#!/bin/bash
# Plays a person at a terminal: runs textui_demo in a tmux pseudo-terminal,
# picks a locus from the list after a name that is not found, fills a
# record form with a memo ended by F10, and checks the screen and the files.
# Skips (77) without tmux. Every wait has a time limit, so it never hangs.
#
# tmux_demo_test.sh DEMO LAYOUT
set -u
demo=$1
layout=$2
limit=${TEXTUI_TMUX_TIMEOUT:-30}

. "$(dirname "$0")/../tmux_session.sh" textui
pane() { t capture-pane -p -t demo 2>/dev/null; }
fail() {
    echo "FAIL: $*"
    echo "--- screen ---"
    pane
    exit 1
}

# Waits until the screen shows a text.
wait_for() {
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        pane | grep -qF -- "$1" && return 0
        [[ -e $dir/rc ]] && fail "the demo ended before showing '$1'"
        sleep 0.1
    done
    fail "timed out waiting for '$1'"
}

keys() { t send-keys -t demo "$@" || fail "send-keys $*"; }

t -f /dev/null new-session -d -s demo -x 80 -y 25 \
    "cd '$dir' && '$demo' out t.dbf t.dbt '$layout' 2>stderr; echo \$? > rc.tmp; mv rc.tmp rc; sleep 600" ||
    fail "tmux could not start"

wait_for "Enter locus name or leave blank to choose from list:"
keys NOPE Enter
wait_for "NOPE not found"
keys Enter
wait_for "TF"
keys Down Enter
wait_for "Person record"
keys JONES Tab 42
wait_for "42"
pane | grep -q "Name *JONES" || fail "the typed name is not on the form"
keys NPage
wait_for "Notes"
pane | grep -q "Notes *0000000000" || fail "the memo field does not show its block number"
keys Enter
keys hello Enter world
wait_for "world"
keys F10
wait_for "Notes"
keys F10

deadline=$((SECONDS + limit))
while [[ ! -e $dir/rc ]] && ((SECONDS < deadline)); do sleep 0.1; done
[[ -e $dir/rc ]] || fail "the demo did not end"
rc=$(cat "$dir/rc")
[[ $rc == 0 ]] || { cat "$dir/stderr"; fail "the demo ended with $rc"; }

[[ "$(cat "$dir/out")" == $'chosen APOB\nform 1' ]] || fail "out holds: $(cat "$dir/out")"

python3 - "$dir" <<'PY' || fail "the files are not as the form left them"
import sys
d = sys.argv[1]
dbf = open(d + "/t.dbf", "rb").read()
memo = open(d + "/t.dbt", "rb").read()
# Three fields: a 129-byte header, then one record of 22 bytes.
assert len(dbf) == 129 + 22, len(dbf)
assert dbf[4:8] == b"\x01\0\0\0", dbf[4:8]
assert dbf[129:] == b" JONES   42 0000000001", dbf[129:]
assert memo[0:4] == b"\x02\0\0\0", memo[0:4]
assert memo[512:525] == b"hello\nworld\x1a\x1a", memo[512:525]
assert len(memo) == 1024, len(memo)
PY
echo "ok"
