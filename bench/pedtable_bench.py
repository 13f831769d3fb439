#!/usr/bin/python3
"""Times pedtable on a generated PED file of 1,000,000 persons.

  pedtable_bench.py PEDTABLE [--persons N] [--python-persons M] [--runs R]

Converts into a table that pedtable creates, and times in the same run `cp`
of the same file (the floor) and a short python3-dbf script that writes the
same table (on M persons, default 100,000, as it is slow). Reports persons
per second, peak memory and the ratios; the targets are at most 10 times
cp and under 10 MB of memory at any input size.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

DBF_SCRIPT = r'''
import sys, dbf
rows = []
table = dbf.Table(sys.argv[2], 'ID C(7); FATHER C(7); MOTHER C(7); SEX C(1); ' +
                  '; '.join('PHE%d C(8)' % i for i in range(10)), codepage='ascii')
table.open(dbf.READ_WRITE)
for line in open(sys.argv[1]):
    f = line.split()
    ped, per, fa, mo = (int(x) for x in f[:4])
    ident = lambda n: '%03d%03d' % (ped, n) if n else ''
    table.append((ident(per), ident(fa), ident(mo), 'M' if f[4] == '1' else 'F') +
                 tuple(f[5 + 2 * i] + f[6 + 2 * i] for i in range(10)))
table.close()
'''


def generate(path, persons):
    rng = random.Random(1)
    with open(path, 'w') as f:
        for n in range(persons):
            ped, per = n // 1000 + 1, n % 1000 + 1
            fa, mo = (0, 0) if per < 3 else (1, 2)
            phen = '  '.join('%d %d' % (rng.randint(1, 9), rng.randint(1, 9)) for _ in range(10))
            f.write('%4d %4d %4d %4d %d  %s\n' % (ped, per, fa, mo, 1 + per % 2, phen))


def timed(argv, cwd):
    """Wall time and peak resident memory (KB) of one command."""
    # /usr/bin/time measures the program itself; the rusage of a child of
    # this script would also count the interpreter it was forked from.
    report = os.path.join(cwd, 'time.txt')
    start = time.perf_counter()
    status = subprocess.run(['/usr/bin/time', '-o', report, '-f', '%M'] + argv, cwd=cwd,
                            stdout=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f'{argv[0]} failed with status {status}')
    with open(report) as f:
        return elapsed, int(f.read().split()[-1])


def best(runs, argv, cwd, before=None):
    results = []
    for _ in range(runs):
        if before:
            before()
        results.append(timed(argv, cwd))
    return min(r[0] for r in results), max(r[1] for r in results)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('pedtable')
    p.add_argument('--persons', type=int, default=1_000_000)
    p.add_argument('--python-persons', type=int, default=100_000)
    p.add_argument('--runs', type=int, default=3)
    a = p.parse_args()
    pedtable = os.path.abspath(a.pedtable)
    work = tempfile.mkdtemp(prefix='pedtable-bench-')
    try:
        big = os.path.join(work, 'big.ped')
        small = os.path.join(work, 'small.ped')
        generate(big, a.persons)
        generate(small, a.python_persons)
        subprocess.run(['cat', big], stdout=subprocess.DEVNULL, check=True)
        size = os.path.getsize(big)

        def fresh_table():
            for name in ('out.DBF', 'copy.ped'):
                if os.path.exists(os.path.join(work, name)):
                    os.remove(os.path.join(work, name))

        cp_time, _ = best(a.runs, ['cp', 'big.ped', 'copy.ped'], work, fresh_table)
        pt_time, pt_mem = best(a.runs, [pedtable, 'big.ped', 'out'], work, fresh_table)
        table_size = os.path.getsize(os.path.join(work, 'out.DBF'))
        small_time, small_mem = best(1, [pedtable, 'small.ped', 'out'], work, fresh_table)
        py_time, _ = best(1, ['/usr/bin/python3', '-c', DBF_SCRIPT, 'small.ped', 'py.dbf'], work)

        print(f'input: {a.persons:,} persons, 10 phenotypes each, {size / 1e6:.1f} MB;'
              f' table {table_size / 1e6:.1f} MB')
        print(f'cp:        {cp_time:8.3f} s')
        print(f'pedtable:  {pt_time:8.3f} s  {a.persons / pt_time:,.0f} persons/s'
              f'  peak {pt_mem / 1024:.1f} MB  ({pt_time / cp_time:.1f} x cp)')
        print(f'pedtable on {a.python_persons:,}: {small_time:.3f} s  peak {small_mem / 1024:.1f} MB')
        per_person_py = py_time / a.python_persons
        print(f'python3-dbf on {a.python_persons:,}: {py_time:.2f} s'
              f'  ({per_person_py / (small_time / a.python_persons):.0f} x pedtable per person)')
        ok = pt_time <= 10 * cp_time and pt_mem < 10 * 1024
        one_time, _ = best(a.runs, [pedtable, 'big.ped', 'out'], work)
        print(f'pedtable into the existing table (one pass): {one_time:.3f} s'
              f'  {a.persons / one_time:,.0f} persons/s  ({one_time / cp_time:.1f} x cp)')
        print('targets (<= 10 x cp, < 10 MB):', 'met' if ok else 'NOT met')
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
