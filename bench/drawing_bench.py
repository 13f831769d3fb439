#!/usr/bin/python3
"""Times linkprep --draw on 1,000 generated families of ten persons.

  drawing_bench.py LINKPREP EXAMPLES TESTS [--runs R]

Runs linkprep on the same records without --draw (the floor) and with
--draw into .svg, .pdf and .png, and reports each run's wall time (the
best of R) and the time the drawing added. The target: the drawing of the
1,000 families in under 10 s.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time


def timed(command, folder, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, cwd=folder, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('linkprep')
    parser.add_argument('examples')
    parser.add_argument('tests')
    parser.add_argument('--runs', type=int, default=3)
    a = parser.parse_args()
    linkprep = os.path.abspath(a.linkprep)
    library = os.path.join(os.path.abspath(a.examples), 'linkprep-loci.dat')
    with tempfile.TemporaryDirectory() as folder:
        records = os.path.join(folder, 'families.txt')
        subprocess.run([sys.executable, os.path.join(a.tests, 'drawing', 'make_families.py'), '1000', records,
                        '--ten'], check=True)
        base = [linkprep, '-l', library, '-o', 'out', '--no-script']
        loci = [records, 'AFF', 'D1S1']
        floor = timed(base + loci, folder, a.runs)
        print('1000 families of 10, best of %d runs' % a.runs)
        print('  without --draw  %6.2f s' % floor)
        worst = 0.0
        for ext in ('svg', 'pdf', 'png'):
            took = timed(base + ['--draw', 'd.' + ext] + loci, folder, a.runs)
            worst = max(worst, took - floor)
            print('  --draw d.%s    %6.2f s  (drawing %.2f s)' % (ext, took, took - floor))
        print('target: drawing under 10 s: %s' % ('met' if worst < 10 else 'NOT met'))
        return 0 if worst < 10 else 1


if __name__ == '__main__':
    sys.exit(main())
