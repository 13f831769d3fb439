#!/usr/bin/python3
"""Times pedtable on threads against cp on 1,000,000 persons.

  pedtable_threads_bench.py PEDTABLE [--baseline OTHER_PEDTABLE] [--persons N] [--runs R]

One generated PED file of N persons with 10 phenotypes each, converted into
a table that pedtable creates and into the existing table, with 1, 2, 4 and
8 threads (PEDTABLE_THREADS), and copied with cp in the same run. Prints the
best wall time of R runs with that run's CPU time (user + system), both as
ratios to cp's, and the peak resident memory over all runs. The targets:
at most 3 times cp by wall with 4 threads or more, and under 64 MB. With
--baseline, another pedtable (an earlier build) runs the same cases on one
thread, for comparing the one pass.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pedtable_bench import generate  # noqa: E402


def measured(argv, cwd, env):
    """Wall and CPU seconds (user + system) of the command."""
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f'{" ".join(argv)} failed with status {child.returncode}')
    return wall, usage.ru_utime + usage.ru_stime


def peak_memory(argv, cwd, env):
    """Peak resident KB of the command, through /usr/bin/time: a child of
    this script would count the interpreter it was forked from."""
    report = os.path.join(cwd, 'time.txt')
    subprocess.run(['/usr/bin/time', '-o', report, '-f', '%M'] + argv, cwd=cwd, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def best(runs, argv, cwd, env=None, before=None):
    """The best wall time of the runs with that run's CPU time, and the
    peak memory of one more run."""
    env = env or dict(os.environ)
    results = []
    for _ in range(runs):
        if before:
            before()
        results.append(measured(argv, cwd, env))
    if before:
        before()
    wall, cpu = min(results)
    return wall, cpu, peak_memory(argv, cwd, env)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('pedtable')
    p.add_argument('--baseline')
    p.add_argument('--persons', type=int, default=1_000_000)
    p.add_argument('--runs', type=int, default=5)
    a = p.parse_args()
    work = tempfile.mkdtemp(prefix='pedtable-threads-bench-')
    try:
        big = os.path.join(work, 'big.ped')
        generate(big, a.persons)
        subprocess.run(['cat', big], stdout=subprocess.DEVNULL, check=True)
        table = os.path.join(work, 'out.DBF')

        def remove(*names):
            def action():
                for name in names:
                    if os.path.exists(os.path.join(work, name)):
                        os.remove(os.path.join(work, name))
            return action

        cp_wall, cp_cpu, cp_mem = best(a.runs, ['cp', 'big.ped', 'copy.ped'], work, before=remove('copy.ped'))
        print(f'input: {a.persons:,} persons, 10 phenotypes each, {os.path.getsize(big) / 1e6:.1f} MB')
        print(f'cp: {cp_wall:.3f} s wall, {cp_cpu:.3f} s CPU, peak {cp_mem / 1024:.1f} MB')
        print(f'{"program":<10} {"case":<9} {"threads":>7} {"wall s":>7} {"x cp":>6} {"CPU s":>7} {"x cp":>6} {"peak MB":>8}')
        met = True
        programs = [('pedtable', os.path.abspath(a.pedtable), (1, 2, 4, 8))]
        if a.baseline:
            programs.append(('baseline', os.path.abspath(a.baseline), (1,)))
        for label, program, counts in programs:
            for threads in counts:
                env = dict(os.environ, PEDTABLE_THREADS=str(threads))
                for case, before in (('created', remove('out.DBF')), ('existing', None)):
                    if case == 'existing' and not os.path.exists(table):
                        measured([program, 'big.ped', 'out'], work, env)
                    wall, cpu, mem = best(a.runs, [program, 'big.ped', 'out'], work, env, before)
                    print(f'{label:<10} {case:<9} {threads:>7} {wall:7.3f} {wall / cp_wall:6.1f} '
                          f'{cpu:7.3f} {cpu / cp_cpu:6.1f} {mem / 1024:8.1f}')
                    if label == 'pedtable' and ((threads >= 4 and wall > 3 * cp_wall) or mem >= 64 * 1024):
                        met = False
        print('targets (<= 3 x cp by wall with 4 threads or more, < 64 MB):', 'met' if met else 'NOT met')
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
