# What the cluster tests share, sourced with the test's arguments:
#   LINKPREP EXAMPLES SIMULATE
# (SIMULATE: tests/linkprep/simulate_study.py). Gives $top, a scratch folder
# removed at exit, fail, the two studies, the reference --run and the
# comparison of collected outputs with it.
set -u
linkprep=$(realpath "$1")
examples=$(realpath "$2")
simulate=$(realpath "$3")
for p in unknown mlink parallel; do
    command -v $p >/dev/null || {
        echo "FAIL: $p is not installed (Debian's fastlink and parallel packages)"
        exit 1
    }
done
top=$(mktemp -d)
# munged wants every folder above its socket open to all for search.
chmod 755 "$top"
cleanups=()
cleanup() {
    local c
    for c in "${cleanups[@]}"; do eval "$c"; done
    rm -rf "$top"
}
trap cleanup EXIT
# A test ended by a signal cleans up too.
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAIL: $*"
    exit 1
}

# A study in folder $top/NAME: its inputs, and in $top/NAME/args the
# arguments of linkprep that analyse it, one to a line.
#   examples: the bundled families, AFF against D1S1 and D1S2, in batches
#             of two families (--max-pedigrees 2), so that runs have more
#             than one unit
#   study300: 300 simulated nuclear families of 8 and 10 markers, scanned
#             whole with the trait alone named (two units per marker)
make_study() {
    local d="$top/$1"
    mkdir -p "$d"
    case $1 in
    examples)
        cp "$examples/families.txt" "$d/families.txt"
        cp "$examples/linkprep-loci.dat" "$d/loci.dat"
        printf '%s\n' -l loci.dat --two-point --max-pedigrees 2 families.txt AFF D1S1 D1S2 >"$d/args"
        ;;
    study300)
        /usr/bin/python3 "$simulate" "$d" --families 300 --size 8 --markers 10 --seed 26 ||
            fail "the simulated study was not made"
        printf '%s\n' -l loci.dat --two-point study.txt AFF >"$d/args"
        ;;
    esac
}

# lp FOLDER ARGS...: linkprep in FOLDER, in a new session without a
# terminal; standard output and error in FOLDER/out and FOLDER/err.
lp() {
    local d=$1
    shift
    (cd "$d" && exec setsid "$linkprep" "$@" </dev/null >out 2>err)
}

# The study's arguments.
study_args() { mapfile -t args <"$top/$1/args"; }

# reference NAME [OPTIONS...]: linkprep --run on the study in
# $top/NAME/run, base "out".
reference() {
    local name=$1 d="$top/$1/run"
    shift
    study_args "$name"
    mkdir -p "$d"
    cp "$top/$name"/*.txt "$top/$name"/*.dat "$d/"
    lp "$d" -o out -q --run "$@" "${args[@]}" || fail "--run on $name: $(cat "$d/err")"
}

# plan NAME PLAN [OPTIONS...]: linkprep --plan on the study in
# $top/NAME/PLAN (a copy of the inputs), the plan in its folder plan/; the
# test's own files go into test/ beside it.
plan() {
    local name=$1 d="$top/$1/$2"
    shift 2
    study_args "$name"
    mkdir -p "$d/test"
    cp "$top/$name"/*.txt "$top/$name"/*.dat "$d/"
    lp "$d" -o out -q --plan plan "$@" "${args[@]}" || fail "--plan on $name: $(cat "$d/err")"
    [[ -s $d/plan/commands.txt && -s $d/plan/slurm.sbatch && -s $d/plan/README.txt ]] ||
        fail "--plan wrote no commands, script or README: $(ls "$d/plan")"
}

# The files of a folder that are not the study's inputs, the plan, --run's
# own plan (kept after a failed run) or the test's own (in test/).
outputs_of() {
    (cd "$1" && find . \( -path ./plan -o -path ./out.runs -o -path ./test \) -prune -o -type f -print |
        grep -vxE '\./(out|err|families\.txt|loci\.dat|study\.txt)' | sort)
}

# same_as_run NAME FOLDER: the outputs in FOLDER are --run's, byte for byte.
same_as_run() {
    local ref="$top/$1/run" d=$2 f
    [[ $(outputs_of "$ref") == "$(outputs_of "$d")" ]] ||
        fail "$d: other files than --run's: $(diff <(outputs_of "$ref") <(outputs_of "$d"))"
    while read -r f; do
        cmp "$ref/$f" "$d/$f" || fail "$d: $f differs from --run's"
    done < <(outputs_of "$ref")
}

# run_parallel PLAN_FOLDER: GNU parallel over its commands.txt, 4 slots,
# in a new session, at most 300 s.
run_parallel() {
    timeout -k 5 300 setsid parallel -j 4 --joblog "$1/joblog" --resume -a "$1/commands.txt" \
        </dev/null >"$1/parallel.out" 2>&1
}
