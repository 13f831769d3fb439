#!/usr/bin/python3
"""A two-point scan of 40 markers over the bundled families with linkprep
--run --two-point, once with --jobs 1 and once with --jobs at the number of
processors, in the same run; prints the times and the speed-up.

  linkprep_scan_bench.py LINKPREP EXAMPLES [--repeat N]

A record holds 20 marker entries, so the affection locus and 40 markers go
into three records files (14, 13 and 13 markers) and three linkprep calls.
The markers' genotypes are dropped through the families' own pedigrees
from random founder genotypes, so they are Mendelian and unknown accepts
them. The results of the two settings must be the same bytes.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

MARKERS = 40
ALLELES = 6
ENTRIES = 20  # marker entries of a record; the affection locus takes one


def read_families(path):
    """The records as (line, family, id, father, mother) in file order."""
    people = []
    for line in open(path):
        line = line.rstrip('\n')
        if not line.strip():
            people.append((line, None, None, None, None))
            continue
        family = line[0:8].split()[0]
        ident = line[8:12].strip()
        father = line[68:72].strip()
        mother = line[72:76].strip()
        people.append((line, family, ident, father, mother))
    return people


def genotypes(people, rng):
    """One genotype per person and marker: founders at random, children one
    allele from each parent; a parent not in the records is a founder."""
    result = {}
    known = {(p[1], p[2]) for p in people if p[1]}
    order = [p for p in people if p[1]]
    for p in order:
        for parent in (p[3], p[4]):
            if parent and (p[1], parent) not in known:
                known.add((p[1], parent))
                order.insert(0, (None, p[1], parent, '', ''))
    for m in range(MARKERS):
        g = {}
        pending = list(order)
        while pending:
            rest = []
            for _, family, ident, father, mother in pending:
                if not father and not mother:
                    g[(family, ident)] = (rng.randint(1, ALLELES), rng.randint(1, ALLELES))
                elif (family, father) in g and (family, mother) in g:
                    g[(family, ident)] = (rng.choice(g[(family, father)]), rng.choice(g[(family, mother)]))
                else:
                    rest.append((None, family, ident, father, mother))
            if len(rest) == len(pending):
                sys.exit('the pedigrees hold a person among his own ancestors')
            pending = rest
        result[m] = g
    return result


def write_inputs(folder, examples, rng):
    people = read_families(os.path.join(examples, 'families.txt'))
    g = genotypes(people, rng)
    per_file = ENTRIES - 1
    files = -(-MARKERS // per_file)
    sizes = [MARKERS // files + (1 if i < MARKERS % files else 0) for i in range(files)]
    library = open(os.path.join(examples, 'linkprep-loci.dat')).read().split('END')[0]
    for m in range(MARKERS):
        library += 'M%03d C1p%d marker %d\n' % (m, 30 + m, m)
        library += ''.join('%.4f %d\n' % (1.0 / ALLELES, a) for a in range(1, ALLELES + 1)) + '\n'
    with open(os.path.join(folder, 'loci.dat'), 'w') as f:
        f.write(library + 'END\n')
    calls = []
    first = 0
    for i, size in enumerate(sizes):
        markers = list(range(first, first + size))
        first += size
        name = 'scan%d.txt' % (i + 1)
        with open(os.path.join(folder, name), 'w') as f:
            for line, family, ident, _, _ in people:
                if family is None:
                    f.write('\n')
                    continue
                record = line[:88].ljust(88)  # the fixed part and AFF
                for m in markers:
                    a, b = g[m][(family, ident)]
                    record += ('M%03d' % m) + ('%d%d' % (a, b)).ljust(8)
                f.write(record.rstrip() + '\n')
        calls.append((name, ['AFF'] + ['M%03d' % m for m in markers]))
    return calls


def scan(linkprep, folder, calls, jobs):
    """Runs the three calls; gives the wall time and the runs' own times."""
    run_seconds = []
    start = time.monotonic()
    for i, (records, loci) in enumerate(calls):
        r = subprocess.run([linkprep, '-q', '-l', 'loci.dat', '-o', 'out%d' % (i + 1), '--no-script', '--run',
                            '--two-point', '--jobs', str(jobs), records] + loci,
                           cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           start_new_session=True)
        if r.returncode != 0:
            sys.exit('linkprep failed (%d): %s' % (r.returncode, r.stderr))
        run_seconds += [float(s) for s in re.findall(r'done in ([0-9.]+) s', r.stderr)]
    wall = time.monotonic() - start
    tables = b''.join(open(os.path.join(folder, 'out%d.lods.tsv' % (i + 1)), 'rb').read()
                      for i in range(len(calls)))
    return wall, run_seconds, tables


def programs_alone(folder, count, parallel):
    """unknown then mlink in `count` copies of one run's folder, one after
    another or all at once: what the machine gives the programs alone."""
    dirs = []
    for i in range(count):
        d = os.path.join(folder, 'alone%d' % i)
        shutil.rmtree(d, ignore_errors=True)
        os.mkdir(d)
        for name in ('datafile.dat', 'pedfile.dat'):
            shutil.copy(os.path.join(folder, name), d)
        dirs.append(d)
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.monotonic()
    if parallel:
        first = [subprocess.Popen(['unknown'], cwd=d, **quiet) for d in dirs]
        second = []
        for p, d in zip(first, dirs):
            p.wait()
            second.append(subprocess.Popen(['mlink'], cwd=d, **quiet))
        for p in second:
            p.wait()
    else:
        for d in dirs:
            subprocess.run(['unknown'], cwd=d, check=True, **quiet)
            subprocess.run(['mlink'], cwd=d, check=True, **quiet)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('linkprep')
    parser.add_argument('examples')
    parser.add_argument('--repeat', type=int, default=3)
    args = parser.parse_args()
    linkprep = os.path.abspath(args.linkprep)
    for program in ('unknown', 'mlink'):
        if shutil.which(program) is None:
            sys.exit('%s is not on PATH: install Debian\'s fastlink' % program)
    cores = os.cpu_count() or 1
    folder = tempfile.mkdtemp(prefix='linkprep-scan-')
    try:
        calls = write_inputs(folder, args.examples, random.Random(17))
        print('%d markers in %d records files (%s markers), %d families, %d processors' %
              (MARKERS, len(calls), ', '.join(str(len(c[1]) - 1) for c in calls), 3, cores))
        best = {}
        runs = {}
        tables = {}
        for _ in range(args.repeat):
            for jobs in (1, cores):
                wall, seconds, table = scan(linkprep, folder, calls, jobs)
                if jobs not in best or wall < best[jobs]:
                    best[jobs], runs[jobs] = wall, seconds
                tables[jobs] = table
        if tables[1] != tables[cores]:
            sys.exit('the lod tables of --jobs 1 and --jobs %d differ' % cores)
        # The part that does not run in parallel: reading, checking and
        # writing the files, and the per-run inputs, without any run.
        start = time.monotonic()
        for i, (records, loci) in enumerate(calls):
            subprocess.run([linkprep, '-l', 'loci.dat', '-o', 'prep%d' % (i + 1), '--no-script', records] + loci,
                           cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, check=True,
                           start_new_session=True)
        serial = time.monotonic() - start
        # The first marker's two-point files, for the programs alone.
        records, loci = calls[0]
        subprocess.run([linkprep, '-l', 'loci.dat', '-o', 'alone', '--no-script', '--linkage-files', records,
                        loci[0], loci[1]], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, check=True,
                       start_new_session=True)
        alone = {p: min(programs_alone(folder, cores, p) for _ in range(args.repeat)) for p in (False, True)}
        for jobs in (1, cores):
            r = runs[jobs]
            print('--jobs %-3d %6.2f s for %d runs; a run takes %.3f s on average (%.3f to %.3f)' %
                  (jobs, best[jobs], len(r), sum(r) / len(r), min(r), max(r)))
        print('speed-up %.2f on %d processors (best of %d); the three calls without runs take %.2f s' %
              (best[1] / best[cores], cores, args.repeat, serial))
        print('the programs alone, %d runs of unknown and mlink: %.2f s one after another, %.2f s all at once: '
              'speed-up %.2f' % (cores, alone[False], alone[True], alone[False] / alone[True]))
        with open('/proc/loadavg') as f:
            print('load average (1 min) at the end: %s' % f.read().split()[0])
        print('the lod tables of both settings are the same bytes')
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
