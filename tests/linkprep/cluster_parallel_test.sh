#!/bin/bash
# linkprep --plan, its units run by GNU parallel, and --collect: the outputs
# equal --run's byte for byte, on the bundled families and on a simulated
# study of 300 families; also after the engine and its tasks were killed
# mid-run and resumed, and with units missing (listed, nothing written, or
# marked partial with --partial).
#
# cluster_parallel_test.sh LINKPREP EXAMPLES SIMULATE
. "$(dirname "$0")/cluster_lib.sh"

# --- Both studies: plan, parallel with 4 slots, collect, compare.
for study in examples study300; do
    make_study $study
    reference $study
    plan $study p
    d="$top/$study/p"
    # Each line names this linkprep by its absolute path and a unit by its.
    first=$(sed -n 1p "$d/plan/commands.txt")
    [[ $first == "$linkprep --execute $d/plan/units/0001" ]] || fail "$study: the first command is $first"
    run_parallel "$d/plan" || fail "$study: parallel failed: $(cat "$d/plan/parallel.out")"
    # Without -o, from anywhere: the base that --plan was given, where it ran.
    (cd / && exec setsid "$linkprep" --collect "$d/plan" -q </dev/null >"$d/test/collect.err" 2>&1) ||
        fail "$study: --collect: $(cat "$d/test/collect.err")"
    same_as_run $study "$d"
done

# --- A line runs in a job's bare environment, and a unit executed again
# keeps its result as it was.
d="$top/examples/bare"
plan examples bare
line=$(sed -n 1p "$d/plan/commands.txt")
(cd / && env -i /bin/sh -c "$line" </dev/null >"$d/test/bare.out" 2>&1) ||
    fail "a command in a bare environment: $(cat "$d/test/bare.out")"
result="$d/plan/units/0001/result.txt"
[[ -s $result ]] || fail "the unit holds no result after its command: $(ls "$d/plan/units/0001")"
before=$(stat -c '%i %Y %s' "$result")
cp "$result" "$d/test/result.before"
lp "$d" --execute plan/units/0001 || fail "--execute on a unit that holds its result: $(cat "$d/err")"
cmp "$result" "$d/test/result.before" || fail "executing a unit again changed its result"
[[ $(stat -c '%i %Y %s' "$result") == "$before" ]] || fail "executing a unit again wrote its result anew"
# The program's output after the head (which holds the time it took).
cmp <(sed '1,/^$/d' "$result") <(sed '1,/^$/d' "$top/examples/p/plan/units/0001/result.txt") ||
    fail "the same unit of two plans gave other results"

# --- Two executions of one unit at once take turns: both succeed, the
# programs run once.
d="$top/examples/twice"
t="$d/test"
mkdir -p "$t/bin"
ln -s "$(command -v unknown)" "$t/bin/unknown"
printf '#!/bin/sh\nsleep 1\nexec %s "$@"\n' "$(command -v mlink)" >"$t/bin/mlink"
chmod +x "$t/bin/mlink"
plan examples twice --program-dir test/bin
for k in 1 2; do
    (cd "$d" && exec setsid "$linkprep" --execute plan/units/0001 </dev/null >"$t/out$k" 2>&1) &
    pids[k]=$!
done
wait "${pids[1]}" && wait "${pids[2]}" || fail "two executions at once: $(cat "$t/out1" "$t/out2")"
[[ $(cat "$t/out1" "$t/out2" | grep -c ': done$') -eq 1 && $(cat "$t/out1" "$t/out2" | grep -c 'there already$') -eq 1 ]] ||
    fail "two executions at once both ran the programs, or neither: $(cat "$t/out1" "$t/out2")"
[[ -s $d/plan/units/0001/result.txt && ! -e $d/plan/units/0001/failure.txt ]] || fail "two executions left no result"

# --- The engine and its tasks killed while a unit runs: the killed unit
# holds no outcome, parallel --resume runs what is missing, and the outputs
# are --run's. The fastlink folder given is named in every command.
d="$top/examples/killed"
t="$d/test"
mkdir -p "$t/bin"
ln -s "$(command -v unknown)" "$t/bin/unknown"
cat >"$t/bin/mlink" <<SCRIPT
#!/bin/sh
# The first mlink to start tells the test and waits to be killed.
if mkdir "$t/fired" 2>/dev/null; then
    pwd >"$t/running"
    exec sleep 300
fi
exec $(command -v mlink) "\$@"
SCRIPT
chmod +x "$t/bin/mlink"
plan examples killed --program-dir test/bin
grep -qvF -- "--program-dir $t/bin --execute " "$d/plan/commands.txt" &&
    fail "a command does not name the fastlink folder: $(cat "$d/plan/commands.txt")"
# A session of its own, whose id is the pid of timeout, which setsid becomes.
setsid timeout -k 5 120 parallel -j 4 --joblog "$d/plan/joblog" --resume -a "$d/plan/commands.txt" \
    </dev/null >/dev/null 2>&1 &
engine=$!
# Not waited for: the session's end is watched below.
disown "$engine"
cleanups+=("pkill -KILL -s $engine 2>/dev/null")
for ((i = 0; i < 300; i++)); do
    [[ -s $t/running ]] && break
    sleep 0.2
done
[[ -s $t/running ]] || fail "no unit started under parallel"
# The whole session: parallel puts each task in a process group of its own.
pkill -KILL -s "$engine"
for ((i = 0; i < 50; i++)); do
    pgrep -s "$engine" >/dev/null || break
    sleep 0.2
done
pgrep -s "$engine" >/dev/null && fail "the engine's session outlived SIGKILL: $(pgrep -a -s "$engine")"
# mlink ran in a work folder inside the unit's.
killed=$(cat "$t/running")
while [[ ! -e $killed/unit.txt && $killed == "$d"/* ]]; do killed=$(dirname "$killed"); done
[[ -e $killed/unit.txt && ! -e $killed/result.txt && ! -e $killed/failure.txt ]] ||
    fail "the killed unit $killed holds an outcome: $(ls "$killed")"
lp "$d" --collect plan -o out -q
status=$?
[[ $status -eq 6 ]] || fail "--collect with a unit killed exited $status: $(cat "$d/err")"
run_parallel "$d/plan" || fail "parallel --resume failed: $(cat "$d/plan/parallel.out")"
lp "$d" --collect plan -o out -q || fail "--collect after --resume: $(cat "$d/err")"
same_as_run examples "$d"
# The unit killed and run again is whole: its output is that of the same
# unit run once.
cmp <(sed '1,/^$/d' "$killed/result.txt") <(sed '1,/^$/d' "$top/examples/p/plan/units/${killed##*/}/result.txt") ||
    fail "the unit killed and run again holds another result"

# --- A unit that fails (mlink cut short on D1S2's first batch) is part of
# the result as with --run: the same outputs, exit 4, and the unit named
# with its command.
d="$top/examples/failing"
t="$d/test"
mkdir -p "$t/bin" "$top/examples/failing-run/test/bin"
for b in "$t/bin" "$top/examples/failing-run/test/bin"; do
    ln -s "$(command -v unknown)" "$b/unknown"
    cat >"$b/mlink" <<SCRIPT
#!/bin/sh
$(command -v mlink) || exit
# The batch of ANDERSEN and BAKER at D1S2 fails.
if grep -q 'D1S2' datafile.dat && grep -q '<<- ANDERSEN' pedfile.dat; then
    exit 3
fi
SCRIPT
    chmod +x "$b/mlink"
done
mkdir -p "$top/examples/failing-run"
cp "$top/examples"/*.txt "$top/examples"/*.dat "$top/examples/failing-run/"
study_args examples
lp "$top/examples/failing-run" -o out -q --run --program-dir test/bin "${args[@]}"
status=$?
[[ $status -eq 4 ]] || fail "--run with a failing unit exited $status: $(cat "$top/examples/failing-run/err")"
plan examples failing --program-dir test/bin
run_parallel "$d/plan" && fail "parallel reported no failure"
lp "$d" --collect plan -o out -q
status=$?
[[ $status -eq 4 ]] || fail "--collect with a failed unit exited $status: $(cat "$d/err")"
failed=$(grep -l . "$d"/plan/units/*/failure.txt | sed 's|/failure.txt$||')
[[ $(wc -w <<<"$failed") -eq 1 ]] || fail "not one failed unit: $failed"
grep -qF -- "--execute $failed" "$d/err" || fail "the failed unit is not named with its command: $(cat "$d/err")"
(cd "$top/examples" && mv run run.kept && mv failing-run run)
same_as_run examples "$d"
(cd "$top/examples" && mv run failing-run && mv run.kept run)

# --- Two units missing, those of run 2: named with their commands, exit 6,
# nothing written; --partial writes run 1's tables, marked partial.
d="$top/examples/missing"
plan examples missing
sed '3d;4d' "$d/plan/commands.txt" >"$d/test/some.txt"
timeout -k 5 120 setsid parallel -j 4 -a "$d/test/some.txt" </dev/null >/dev/null 2>&1 || fail "parallel on units 1 and 2"
before=$(ls -A "$d")
lp "$d" --collect plan -o out -q
status=$?
[[ $status -eq 6 ]] || fail "--collect with two units missing exited $status: $(cat "$d/err")"
for k in 3 4; do
    grep -qF -- "$(sed -n ${k}p "$d/plan/commands.txt")" "$d/err" ||
        fail "unit $k is not named with its command: $(cat "$d/err")"
done
[[ $(grep -c -- '--execute' "$d/err") -eq 2 ]] || fail "other units named: $(cat "$d/err")"
[[ $(ls -A "$d") == "$before" ]] || fail "--collect wrote with units missing: $(ls -A "$d")"
lp "$d" --collect plan -o out -q --partial
status=$?
[[ $status -eq 6 ]] || fail "--collect --partial with two units missing exited $status: $(cat "$d/err")"
grep -qi 'partial' "$d/out.summary.txt" || fail "the summary is not marked partial: $(cat "$d/out.summary.txt")"
cmp <(awk -F'\t' 'NR == 1 || $1 == 1' "$top/examples/run/out.lods.tsv") "$d/out.lods.tsv" ||
    fail "the partial table is not run 1's rows of --run"
sed -n '3p;4p' "$d/plan/commands.txt" >"$d/test/rest.sh"
(cd / && setsid /bin/sh -e "$d/test/rest.sh" </dev/null >/dev/null 2>&1) || fail "units 3 and 4"
lp "$d" --collect plan -o out -q || fail "--collect after the missing units ran: $(cat "$d/err")"
same_as_run examples "$d"

# --- --plan checks as --run does: Mendelian errors stop it before any unit
# is written, and the folder holds no plan to collect.
d="$top/mendel"
/usr/bin/python3 "$simulate" "$d" --families 6 --markers 3 --mendel 2:1 --mendel 5:3 || fail "no inconsistent study"
lp "$d" -l loci.dat -o out -q --plan plan --two-point study.txt AFF
status=$?
[[ $status -eq 2 ]] || fail "--plan with Mendelian errors exited $status: $(cat "$d/err")"
[[ $(cut -f1 "$d/out.mendel.tsv" | sed 1d | sort -u | wc -l) -eq 2 ]] || fail "the findings: $(cat "$d/out.mendel.tsv")"
[[ ! -e $d/plan/collect.txt && -z $(ls "$d/plan/units" 2>/dev/null) ]] || fail "units planned: $(ls -R "$d/plan")"
lp "$d" --collect plan
[[ $? -eq 2 ]] || fail "--collect of the refused plan: $(cat "$d/err")"

echo ok
