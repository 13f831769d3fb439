#!/bin/bash
# The publish unit through a real process: with the Nth rename or link
# failing, for every N, the files in place are the old set or the new set,
# never a mix and never nothing, and the exit status says which; with a
# signal arriving at the Nth, the old set is put back and the status is
# 128 plus the signal's number. A link is written behind, keeping its
# target's mode; /dev/stdout is written in place, before the renames; a
# stream that fails to take its content stops the publish before them.
#
# publish_set_test.sh TOOL SHIM
set -u
tool=$1
shim=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# A sanitized build would refuse the shim, preloaded before its runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0
export TMPDIR=$dir/tmp

reset() {
    rm -rf "$dir/d" "$dir/tmp" && mkdir -p "$dir/d/sub" "$dir/tmp"
    printf old-a >"$dir/d/a.txt" && chmod 600 "$dir/d/a.txt"
    printf old-r >"$dir/d/real.txt" && chmod 640 "$dir/d/real.txt"
    ln -s real.txt "$dir/d/link.txt"
    printf old-s >"$dir/d/stale.txt"
    printf old-b >"$dir/d/sub/b.txt"
    : >"$dir/out"
}
# What is in place: each file with its kind, mode and bytes.
state() {
    (cd "$dir/d" && find . | LC_ALL=C sort | while read -r f; do
        if [[ -L $f ]]; then echo "$f -> $(readlink "$f")"
        elif [[ -f $f ]]; then echo "$f $(stat -c %a "$f") $(cat "$f")"
        else echo "$f/"; fi
    done)
}
publish() {
    setsid "$tool" -r "$dir/d/stale.txt" "$dir/d/a.txt=new-a" "$dir/d/link.txt=new-r" "$dir/d/new.txt=new-n" \
        "$dir/d/sub/b.txt=new-b" /dev/stdout=new-out </dev/null >>"$dir/out" 2>"$dir/err"
}
leftovers() {
    find "$dir/d" "$dir/tmp" -name '.publish-test-unfinished-*' | grep -q .
}

reset
old=$(state)
publish || fail "the set was not published: $(cat "$dir/err")"
new=$(state)
[[ $(cat "$dir/out") == new-out ]] || fail "/dev/stdout got '$(cat "$dir/out")'"
grep -q '^./link.txt -> real.txt$' <<<"$new" || fail "the link was replaced: $new"
grep -q '^./real.txt 640 new-r$' <<<"$new" || fail "the file behind the link lost its mode: $new"
grep -q '^./a.txt 600 new-a$' <<<"$new" || fail "a.txt lost its mode: $new"
grep -q stale <<<"$new" && fail "stale.txt was not removed"
leftovers && fail "a work folder was left behind"

put_back=0
for n in $(seq 1 12); do
    for how in fail signal; do
        reset
        if [[ $how == signal ]]; then
            FAIL_RENAME_AT=$n FAIL_RENAME_SIGNAL=15 LD_PRELOAD=$shim publish
        else
            FAIL_RENAME_AT=$n LD_PRELOAD=$shim publish
        fi
        status=$?
        now=$(state)
        leftovers && fail "$how at $n: a work folder was left behind"
        if [[ $now == "$new" ]]; then
            [[ $status == 0 ]] || fail "$how at $n: the new set is in place, and the status is $status"
            [[ $(cat "$dir/out") == new-out ]] || fail "$how at $n: /dev/stdout got '$(cat "$dir/out")'"
        elif [[ $now == "$old" ]]; then
            expected=2
            [[ $how == signal ]] && expected=143
            [[ $status == "$expected" ]] || fail "$how at $n: the old set is in place, and the status is $status"
            # A stream takes its content before the first rename.
            [[ $(cat "$dir/out") == new-out ]] || fail "$how at $n: /dev/stdout got '$(cat "$dir/out")'"
        else
            fail "$how at $n: a mix of the sets is in place:"$'\n'"$now"
        fi
        [[ $status != 0 ]] && put_back=$((put_back + 1))
    done
done
# A failed link is met by moving the old file aside, so not every N fails.
((put_back >= 12)) || fail "only $put_back of the failures put the old set back"

# The link of the old a.txt (call 2, after the removal) fails, so it is
# moved aside; the rename of the new one fails: the old one must come back,
# never be deleted.
reset
FAIL_RENAME_AT=2,4 LD_PRELOAD=$shim publish && fail "the rename that failed went unseen"
[[ $(state) == "$old" ]] || fail "a failure after moving the old file aside lost it:"$'\n'"$(state)"
# When even putting it back fails, the only copy stays in the work folder.
reset
FAIL_RENAME_AT=2,4,5 LD_PRELOAD=$shim publish && fail "the renames that failed went unseen"
kept=$(find "$dir/d" -path '*/.publish-test-unfinished-*/old-a.txt')
[[ -n $kept && $(cat "$kept") == old-a ]] || fail "the only copy of a.txt was deleted"
grep -q "is kept as $kept" "$dir/err" || fail "the message does not say where a.txt is kept: $(cat "$dir/err")"

reset
setsid "$tool" "$dir/d/a.txt=new-a" /dev/full=x </dev/null 2>"$dir/err" && fail "a full stream went unseen"
[[ $(state) == "$old" ]] || fail "a stream that failed did not stop the publish"
grep -q "Could not write /dev/full: No space left on device" "$dir/err" || fail "message: $(cat "$dir/err")"

# A file that is only created is not put over one that appeared meanwhile.
reset
"$tool" -n "$dir/d/a.txt=new" 2>"$dir/err" && fail "a created file replaced one in place"
[[ $(state) == "$old" ]] || fail "a refused creation changed the files"
echo ok
