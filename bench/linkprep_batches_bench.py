#!/usr/bin/python3
"""linkprep --run --two-point on a simulated study of 400 families of 8
persons (3,200 persons, so three batches per marker within fastlink's 1,000
persons), a trait and 19 markers, with --jobs 1 and --jobs 8, against a
shell loop that runs unknown and mlink on the same batches by hand, each in
a fresh folder, with the same parallelism, in the same run.

  linkprep_batches_bench.py LINKPREP [--repeat N] [--simulate PATH]

Prints the wall times (the median of N), linkprep's time over the loop's,
and both speed-ups. The loop's inputs are made first and not timed: the
records cut into the same three batch files, and linkprep --linkage-files
on each batch and marker.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FAMILIES = 400
SIZE = 8
MARKERS = 19
PER_BATCH = 125  # 1,000 persons of families of 8
LOOP = r'''
work=$1
run_one() {
    d=$(mktemp -d "$work/loop-XXXXXX")
    cp "$1/datafile.dat" "$1/pedfile.dat" "$d/"
    cd "$d" && unknown </dev/null >/dev/null 2>&1 && mlink </dev/null >/dev/null 2>&1
}
export -f run_one
export work
ls -d "$work"/inputs/* | xargs -P "$2" -I{} bash -c 'run_one {}'
'''


def quiet(args, cwd):
    subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   check=True, start_new_session=True)


def make_loop_inputs(linkprep, folder):
    """One folder per batch and marker with datafile.dat and pedfile.dat."""
    with open(os.path.join(folder, 'study.txt')) as f:
        lines = f.readlines()
    for b in range(-(-FAMILIES // PER_BATCH)):
        with open(os.path.join(folder, 'batch%d.txt' % b), 'w') as out:
            out.writelines(l for l in lines if b * PER_BATCH < int(l[1:5]) <= (b + 1) * PER_BATCH)
        for m in range(1, MARKERS + 1):
            d = os.path.join(folder, 'inputs', '%02d-%d' % (m, b))
            os.makedirs(d)
            quiet([linkprep, '-q', '-l', '../../loci.dat', '-o', 'in', '--linkage-files', '../../batch%d.txt' % b,
                   'AFF', 'M%03d' % m], d)


def timed(args, cwd):
    start = time.monotonic()
    quiet(args, cwd)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('linkprep')
    parser.add_argument('--repeat', type=int, default=5)
    parser.add_argument('--simulate', default='@SIMULATE_STUDY@')
    args = parser.parse_args()
    linkprep = os.path.abspath(args.linkprep)
    for program in ('unknown', 'mlink'):
        if shutil.which(program) is None:
            sys.exit('%s is not on PATH: install Debian\'s fastlink' % program)
    folder = tempfile.mkdtemp(prefix='linkprep-batches-')
    try:
        subprocess.run(['/usr/bin/python3', args.simulate, folder, '--families', str(FAMILIES), '--size', str(SIZE),
                        '--markers', str(MARKERS), '--seed', '11'], check=True)
        make_loop_inputs(linkprep, folder)
        times = {}
        for _ in range(args.repeat):
            for jobs in (1, 8):
                run = os.path.join(folder, 'run%d' % jobs)
                shutil.rmtree(run, ignore_errors=True)
                os.mkdir(run)
                times.setdefault(('linkprep', jobs), []).append(
                    timed([linkprep, '-q', '-l', '../loci.dat', '-o', 's', '--run', '--two-point', '--jobs',
                           str(jobs), '../study.txt', 'AFF'], run))
                times.setdefault(('loop', jobs), []).append(timed(['bash', '-c', LOOP, 'loop', folder, str(jobs)],
                                                                  folder))
                for d in os.listdir(folder):
                    if d.startswith('loop-'):
                        shutil.rmtree(os.path.join(folder, d))
        with open(os.path.join(folder, 'run1', 's.lods.tsv'), 'rb') as a, \
                open(os.path.join(folder, 'run8', 's.lods.tsv'), 'rb') as b:
            if a.read() != b.read():
                sys.exit('the lod tables of --jobs 1 and --jobs 8 differ')
        median = {k: statistics.median(v) for k, v in times.items()}
        units = MARKERS * -(-FAMILIES // PER_BATCH)
        print('%d families of %d, %d markers: %d units of unknown and mlink; median of %d, %d processors' %
              (FAMILIES, SIZE, MARKERS, units, args.repeat, os.cpu_count() or 1))
        for jobs in (1, 8):
            print('--jobs %d: linkprep %.2f s, the loop %.2f s: %.2fx the loop\'s time' %
                  (jobs, median[('linkprep', jobs)], median[('loop', jobs)],
                   median[('linkprep', jobs)] / median[('loop', jobs)]))
        print('speed-up of 8 jobs: linkprep %.2f, the loop %.2f' %
              (median[('linkprep', 1)] / median[('linkprep', 8)], median[('loop', 1)] / median[('loop', 8)]))
        with open('/proc/loadavg') as f:
            print('load average (1 min) at the end: %s' % f.read().split()[0])
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
