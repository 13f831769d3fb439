#!/usr/bin/python3
"""Times linkprep on generated fixed-column records: 1,000,000 records in
100,000 families of 10, against a locus library of 10,000 entries.

  linkprep_stream_bench.py LINKPREP [--families N] [--runs R] [--spread]

Times in the same run `cp` of the records file (the floor) and linkprep
writing every output of a four-locus analysis (one locus condensed), and
reports the wall time, the peak memory and the ratio to cp. The targets are
at most 2 s and at most 64 MB. With --spread the records of each family are
dealt out through the whole file instead of standing together.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

LIBRARY_ENTRIES = 10000
LOCI = ['0001', '0000', '0004', '0008']


def write_library(path):
    """Numbered, affection, binary-factor and quantitative entries in turn;
    every eighth numbered entry is condensed."""
    with open(path, 'w') as f:
        for i in range(LIBRARY_ENTRIES):
            name = '%04d' % i
            kind = i % 4
            if kind == 0:
                condense = 'CONDENSE ' if i % 8 == 0 else ''
                f.write('%s %sC%dq%d marker\n' % (name, condense, 1 + i % 22, i % 40))
                for a in range(1, 10):
                    f.write('%g %d allele %d\n' % (0.1 if a < 9 else 0.2, a, a))
            elif kind == 1:
                f.write('%s C%dp%d disease\n0.99\n0.01\n0 0.1 0.9\n0 0.5 1\n0.01 0.02 0.99\n'
                        % (name, 1 + i % 22, i % 30))
            elif kind == 2:
                f.write('%s CXp21 blood group\n0.3 A 100\n0.1 B 010\n0.6 O 001\n' % name)
            else:
                f.write('%s Q C3q12 height\n0.4\n0.6\n10.5 12.25 14\n2.5 1.5\n' % name)
            f.write('\n')


def record(family, person, sex, father, mother, affection, genotypes):
    markers = '%-4s%-8s' % (LOCI[0], affection)
    for name, pair in zip(LOCI[1:], genotypes):
        markers += '%-4s%-8s' % (name, '%d%d' % pair)
    return ('%-8s%-4s %-48s%-6s%s%-4s%-4s%s\n'
            % ('F%06d' % family, 'P%d' % person, '', '', sex, father, mother, markers))


def write_records(path, families, spread):
    """Two parents and eight children per family, the children's alleles
    one from each parent."""
    rng = random.Random(1)
    lines = []
    for fam in range(families):
        parents = [[(rng.randint(1, 9), rng.randint(1, 9)) for _ in LOCI[1:]] for _ in range(2)]
        family = [record(fam, 1, 'M', '', '', '1', parents[0]), record(fam, 2, 'F', '', '', '2', parents[1])]
        for c in range(3, 11):
            child = [(rng.choice(f), rng.choice(m)) for f, m in zip(*parents)]
            family.append(record(fam, c, 'MF'[c % 2], 'P1', 'P2', str(rng.randint(1, 2)), child))
        lines.append(family)
    with open(path, 'w') as f:
        if spread:
            for k in range(10):
                f.writelines(family[k] for family in lines)
        else:
            for family in lines:
                f.writelines(family)


def timed(argv, cwd):
    """Wall time and peak resident memory (KB) of one command."""
    # /usr/bin/time measures the program itself, not this interpreter.
    report = os.path.join(cwd, 'time.txt')
    start = time.perf_counter()
    status = subprocess.run(['/usr/bin/time', '-o', report, '-f', '%M'] + argv, cwd=cwd,
                            stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                            start_new_session=True).returncode
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f'{argv[0]} failed with status {status}')
    with open(report) as f:
        return elapsed, int(f.read().split()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('linkprep')
    parser.add_argument('--families', type=int, default=100000)
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--spread', action='store_true')
    args = parser.parse_args()
    linkprep = os.path.abspath(args.linkprep)
    work = tempfile.mkdtemp(prefix='linkprep-bench-')
    try:
        write_library(os.path.join(work, 'loci.dat'))
        write_records(os.path.join(work, 'records.txt'), args.families, args.spread)
        size = os.path.getsize(os.path.join(work, 'records.txt'))
        best = {}
        for _ in range(args.runs):
            # Each run starts from the same folder: CONDENSE.KEY would grow.
            for leftover in ('CONDENSE.KEY', 'copy.txt'):
                if os.path.exists(os.path.join(work, leftover)):
                    os.remove(os.path.join(work, leftover))
            for name, argv in [('cp', ['cp', 'records.txt', 'copy.txt']),
                               ('linkprep', [linkprep, '-q', '-l', 'loci.dat', '-o', 'out',
                                             '--thetas', '0.1,0.1', 'records.txt'] + LOCI)]:
                result = timed(argv, work)
                if name not in best or result[0] < best[name][0]:
                    best[name] = result
        print(f'{args.families * 10} records in {args.families} families '
              f'({size / 1e6:.0f} MB{", spread" if args.spread else ""}), '
              f'library of {LIBRARY_ENTRIES} entries; best of {args.runs}')
        for name, (seconds, kb) in best.items():
            print(f'{name:9s} {seconds:7.3f} s  peak {kb / 1024:6.1f} MB')
        ratio = best['linkprep'][0] / best['cp'][0]
        print(f'linkprep / cp: {ratio:.1f}  (targets: at most 2 s and 64 MB)')
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main()
