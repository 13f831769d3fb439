#!/bin/bash
# The keystroke wait after a message, as a person at a terminal meets it:
# pedtable runs in a tmux pseudo-terminal. With standard error at the
# terminal the message is followed by a prompt, the program waits for a
# key, and the prompt is gone afterwards. With standard error sent
# elsewhere it does not wait. Skips (77) without tmux; every wait has a
# time limit, so it never hangs.
#
# tmux_console_wait_test.sh PEDTABLE
set -u
pedtable=$1
limit=${CONSOLE_TMUX_TIMEOUT:-30}
prompt="Press any key to continue"

. "$(dirname "$0")/../tmux_session.sh" console-wait
pane() { t capture-pane -p -t "$1" 2>/dev/null; }
fail() {
    echo "FAIL: $*"
    for s in $(t list-sessions -F '#S' 2>/dev/null); do
        echo "--- screen of $s ---"
        pane "$s"
    done
    exit 1
}
# start SESSION COMMAND: runs COMMAND in the scratch folder at a terminal
# of its own; its exit status lands in SESSION.rc.
start() {
    t -f /dev/null new-session -d -s "$1" -x 80 -y 10 \
        "cd '$dir' && $2; echo \$? > $1.rc.tmp; mv $1.rc.tmp $1.rc; sleep 600" ||
        fail "tmux could not start"
}
wait_for_screen() {
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        pane "$1" | grep -qF -- "$2" && return 0
        [[ -e $dir/$1.rc ]] && fail "$1 ended before showing '$2'"
        sleep 0.1
    done
    fail "timed out waiting for '$2' in $1"
}
wait_for_end() {
    local deadline=$((SECONDS + limit))
    while [[ ! -e $dir/$1.rc ]] && ((SECONDS < deadline)); do sleep 0.1; done
    [[ -e $dir/$1.rc ]] || fail "$1 did not end"
    [[ $(cat "$dir/$1.rc") == "$2" ]] || fail "$1 ended with $(cat "$dir/$1.rc"), not $2"
}

# A message without a line end: the prompt gets a line of its own.
start bare "'$pedtable'"
wait_for_screen bare "$prompt"
pane bare | grep -qx "No input file" || fail "the message does not stand alone on its line"
sleep 0.3
[[ -e $dir/bare.rc ]] && fail "pedtable did not wait for a key"
t send-keys -t bare x
wait_for_end bare 3
pane bare | grep -qF "$prompt" && fail "the prompt stayed on the screen"
pane bare | grep -qx "No input file" || fail "the message did not stay"
pane bare | grep -q "x" && fail "the key was echoed"

# A message that ends its line: the prompt follows it and is blanked out.
start ended "'$pedtable' fam.ped out extra"
wait_for_screen ended "$prompt"
t send-keys -t ended Enter
wait_for_end ended 1
pane ended | grep -qx "Bad switch: extra" || fail "the message did not stay"
pane ended | grep -qF "$prompt" && fail "the prompt stayed on the screen"

# Standard error elsewhere: nobody at the terminal sees the message, so
# there is no wait and no prompt.
start redirected "'$pedtable' 2>err"
wait_for_end redirected 3
[[ $(cat "$dir/err") == "No input file" ]] || fail "standard error holds '$(cat "$dir/err")'"
pane redirected | grep -qF "$prompt" && fail "a prompt was shown with standard error elsewhere"
echo ok
