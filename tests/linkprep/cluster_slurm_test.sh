#!/bin/bash
# linkprep --plan, its slurm.sbatch submitted to a real one-node Slurm that
# this test starts (slurm_node.sh), and --collect: the outputs equal --run's
# byte for byte, on the bundled families and on a simulated study of 300
# families. The daemons are stopped by their pids when the test ends, also
# when it fails; every wait is bounded.
#
# cluster_slurm_test.sh LINKPREP EXAMPLES SIMULATE SLURM_NODE
. "$(dirname "$0")/cluster_lib.sh"
slurm_node=$(realpath "$4")

cluster="$top/slurm"
cleanups+=("'$slurm_node' stop '$cluster'")
"$slurm_node" start "$cluster" || fail "the one-node Slurm did not start"

for study in examples study300; do
    make_study $study
    # With the plot pages too, which --collect draws.
    reference $study --plot pages.svg
    plan $study slurm --jobs 3 --plot pages.svg
    d="$top/$study/slurm"
    units=$(wc -l <"$d/plan/commands.txt")
    grep -qx "#SBATCH --array=1-$units%3" "$d/plan/slurm.sbatch" || fail "$study: the array line: $(grep array "$d/plan/slurm.sbatch")"
    # --wait returns when every task has ended, with the highest exit status.
    SECONDS=0
    (cd "$d/test" && timeout -k 5 180 setsid "$slurm_node" run "$cluster" sbatch --wait --quiet "$d/plan/slurm.sbatch" \
        </dev/null >sbatch.out 2>&1) ||
        fail "$study: the job array failed: $(cat "$d/test/sbatch.out"; tail -n 5 "$d"/plan/logs/*)"
    echo "$study: $SECONDS s" >&2
    [[ $(ls "$d/plan/logs" | wc -l) -eq $units ]] || fail "$study: not one log per task: $(ls "$d/plan/logs")"
    lp "$d" --collect plan -o out -q || fail "$study: --collect: $(cat "$d/err")"
    same_as_run $study "$d"
done

echo ok
