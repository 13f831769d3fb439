#!/bin/bash
# With /tmp full, linkprep's condensing key is still whole: the recoding
# log is kept in memory, not in a scratch file there. /tmp is replaced by a
# full tmpfs in a mount namespace of this test's own; skips (77) where
# unprivileged namespaces are not allowed.
#
# tmp_full_test.sh LINKPREP EXAMPLES GOLDEN
set -u
linkprep=$(realpath "$1")
examples=$(realpath "$2")
golden=$(realpath "$3")
unshare -rm true 2>/dev/null || { echo "no unprivileged mount namespace: skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The program is copied too: the build may itself be under /tmp.
cp "$examples/families.txt" "$examples/linkprep-loci.dat" "$dir/"
cp "$linkprep" "$dir/linkprep"
# The run's folder is entered before the mount hides it under /tmp.
cd "$dir" && unshare -rm sh -c '
    mount -t tmpfs -o size=16k tmpfs /tmp || exit 77
    dd if=/dev/zero of=/tmp/full bs=1k 2>/dev/null
    exec setsid "$0" -q -l linkprep-loci.dat --thetas 0.05 families.txt AFF D1S1 D1S2 </dev/null 2>/dev/null' ./linkprep
status=$?
[[ $status == 77 ]] && { echo "tmpfs cannot be mounted here: skipped"; exit 77; }
[[ $status == 0 ]] || { echo "FAIL: exit status $status"; exit 1; }
cmp "$dir/CONDENSE.KEY" "$golden/CONDENSE.KEY" || { echo "FAIL: CONDENSE.KEY is not whole"; exit 1; }
cmp "$dir/families.KEY" "$golden/CONDENSE.KEY" || { echo "FAIL: families.KEY is not whole"; exit 1; }

# In a full output folder the failed write says why.
mkdir "$dir/full"
cd "$dir/full" && unshare -rm sh -c '
    mount -t tmpfs -o size=12k tmpfs . || exit 77
    cd "$PWD" && cp ../families.txt ../linkprep-loci.dat . || exit 77
    exec setsid "$0" -q -l linkprep-loci.dat --thetas 0.05 families.txt AFF D1S1 D1S2 </dev/null 2>../err' ../linkprep
status=$?
[[ $status == 2 ]] || { echo "FAIL: exit status $status in a full folder, expected 2: $(cat "$dir/err")"; exit 1; }
grep -q '^Could not write .*: No space left on device$' "$dir/err" ||
    { echo "FAIL: no reason for the failed write: $(cat "$dir/err")"; exit 1; }
echo ok
