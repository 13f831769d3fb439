# Sourced by the tests that play a person at a terminal. It skips the test
# (77) without tmux, and otherwise gives it a scratch folder $dir, a tmux
# server of its own on the socket $sock, the command t for that server, and
# removes both when the test ends.
#
# . tests/tmux_session.sh NAME
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }

dir=$(mktemp -d)
sock="$1-test-$$-$RANDOM"
cleanup() {
    tmux -L "$sock" kill-server >/dev/null 2>&1
    rm -rf "$dir"
}
trap cleanup EXIT

t() { tmux -L "$sock" "$@"; }
