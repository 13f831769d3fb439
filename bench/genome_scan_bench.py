#!/usr/bin/python3
"""A whole genome scan at a real study's size: linkprep --run --two-point
over every marker of a simulated study, read as a PLINK text set, timed
with /usr/bin/time -v (wall time, CPU time of linkprep and the programs it
runs, peak resident memory of the largest process), against a bare loop of
unknown and mlink over the same batches; for microsatellites also
linkprep --run --multipoint over the trait's chromosome, read from
fixed-column records with their loop breakers marked.

  genome_scan_bench.py LINKPREP [--snp] [--quick] [--families N]
      [--persons N] [--markers N] [--chromosomes N] [--large N]
      [--large-size N] [--jobs N] [--no-loop] [--no-multipoint] [--keep DIR]

Defaults: 500 families, 10,000 persons, 400 microsatellites on 22
chromosomes, 5 pedigrees of 250 persons with a marriage loop; --snp:
300 families, 3,000 persons, 6,000 SNPs, no large pedigrees. --quick
shrinks the study to a smoke run of a few seconds. The study comes from
genome_study.py beside this script (see its --help).

The bare loop's inputs are linkprep's own units: a second run with a
program folder whose unknown fails leaves every unit's datafile.dat and
pedfile.dat in BASE.runs/units; the loop copies each into a fresh folder
and runs unknown and mlink there, --jobs at a time (xargs -P).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = '0.001,0.001,0.95,0.95'
# No study's lod reaches this: a figure beyond it is a program's sentinel
# (such as a log likelihood of -1e20 for a likelihood of zero) taken as a
# number.
IMPLAUSIBLE = 1e4
LOOP = r'''
run_one() {
    d=$(mktemp -d "$1/w-XXXXXX")
    cp "$2/datafile.dat" "$2/pedfile.dat" "$d/"
    cd "$d" && unknown </dev/null >/dev/null 2>&1 && mlink </dev/null >/dev/null 2>&1
    s=$?
    rm -rf "$d"
    return $s
}
export -f run_one
ls -d "$2"/units/* | xargs -P "$3" -I{} bash -c 'run_one "$0" {}' "$1"
'''


def timed(args, cwd):
    """Runs args under /usr/bin/time -v; returns its status, the figures and
    the command's standard error."""
    log = os.path.join(cwd, 'time.log')
    with open(os.path.join(cwd, 'stderr.txt'), 'w') as err:
        status = subprocess.run(['/usr/bin/time', '-v', '-o', log] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=err, start_new_session=True).returncode
    text = open(log).read()

    def field(name):
        return re.search(re.escape(name) + r': (.*)', text).group(1).strip()

    wall = 0.0
    for part in field('Elapsed (wall clock) time (h:mm:ss or m:ss)').split(':'):
        wall = wall * 60 + float(part)
    return status, {'wall': wall, 'cpu': float(field('User time (seconds)')) + float(field('System time (seconds)')),
                    'rss': int(field('Maximum resident set size (kbytes)')) // 1024}


def show(what, status, f, extra=''):
    print('%-34s %8.1f s wall %9.1f s CPU %6d MiB peak  status %d%s' %
          (what, f['wall'], f['cpu'], f['rss'], status, extra))
    sys.stdout.flush()


def best_row(path, key_columns):
    """The largest summed lod over families, by run and point."""
    sums = {}
    with open(path) as f:
        header = f.readline().rstrip('\n').split('\t')
        cols = [header.index(c) for c in key_columns]
        lod = header.index('lod')
        for line in f:
            row = line.rstrip('\n').split('\t')
            key = tuple(row[c] for c in cols)
            sums[key] = sums.get(key, 0.0) + (float(row[lod]) if row[lod] not in ('', 'NA') else 0.0)
    key = max(sums, key=sums.get)
    return len(sums), ' '.join(key), sums[key]


def two_point(linkprep, folder, jobs):
    run = os.path.join(folder, 'two-point')
    os.mkdir(run)
    status, f = timed([linkprep, '-q', '-o', 'scan', '--plink', '../study', '--model', MODEL, '--run',
                       '--two-point', '--jobs', str(jobs)], run)
    extra = ''
    if status == 0:
        points, where, lod = best_row(os.path.join(run, 'scan.lods.tsv'), ('loci', 'theta'))
        extra = '; best summed lod %.2f at %s' % (lod, where)
        if abs(lod) > IMPLAUSIBLE:
            extra += ': not a likelihood ratio'
        if os.path.exists(os.path.join(run, 'scan.runs')):
            extra += '; scan.runs left after success: %s' % ' '.join(sorted(os.listdir(os.path.join(run,
                                                                                                   'scan.runs'))))
    show('linkprep --run --two-point', status, f, extra)
    return status


def bare_loop(linkprep, folder, jobs):
    fake = os.path.join(folder, 'failing')
    os.mkdir(fake)
    for name in ('unknown', 'mlink'):
        with open(os.path.join(fake, name), 'w') as out:
            out.write('#!/bin/sh\nexit 1\n')
        os.chmod(os.path.join(fake, name), 0o755)
    run = os.path.join(folder, 'units')
    os.mkdir(run)
    status, f = timed([linkprep, '-q', '-o', 'scan', '--plink', '../study', '--model', MODEL, '--run',
                       '--two-point', '--jobs', str(jobs), '--program-dir', fake], run)
    units = os.path.join(run, 'scan.runs')
    count = len(os.listdir(os.path.join(units, 'units')))
    show('  units written (programs failing)', status, f, '; %d units' % count)
    work = os.path.join(folder, 'loop-work')
    os.mkdir(work)
    status, f = timed(['bash', '-c', LOOP, 'loop', work, units, str(jobs)], folder)
    show('bare loop of unknown and mlink', status, f, '; %d units' % count)
    shutil.rmtree(run)


def multipoint(linkprep, folder, jobs):
    run = os.path.join(folder, 'multipoint')
    os.mkdir(run)
    markers = [line.split()[1] for line in open(os.path.join(folder, 'chrom.map'))]
    status, f = timed([linkprep, '-q', '-o', 'mp', '-l', '../chrom.dat', '--map', '../chrom.map', '--run',
                       '--multipoint', '--jobs', str(jobs), '../chrom.txt', 'AFF'] + markers, run)
    extra = '; %d markers' % len(markers)
    if status in (0, 4):
        with open(os.path.join(run, 'mp.scan.tsv')) as t:
            t.readline()
            rows = [line.rstrip('\n').split('\t') for line in t]
        best = max((r for r in rows if r[2] != 'NA'), key=lambda r: float(r[2]), default=None)
        if best:
            extra += ', %d positions; max lod %s at %s cM' % (len(rows), best[2], best[1])
            wild = [r for r in rows if r[2] != 'NA' and abs(float(r[2])) > IMPLAUSIBLE]
            if wild:
                extra += '; %d positions with a lod beyond %g: not a likelihood ratio' % (len(wild), IMPLAUSIBLE)
    show('linkprep --run --multipoint (1 chr)', status, f, extra)
    return status


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('linkprep')
    p.add_argument('--snp', action='store_true', help='6,000 SNPs in 300 families instead of microsatellites')
    p.add_argument('--quick', action='store_true', help='a smoke run of a small study')
    p.add_argument('--families', type=int)
    p.add_argument('--persons', type=int)
    p.add_argument('--markers', type=int)
    p.add_argument('--chromosomes', type=int, default=22)
    p.add_argument('--large', type=int)
    p.add_argument('--large-size', type=int)
    p.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    p.add_argument('--no-loop', action='store_true', help='skip the bare loop of unknown and mlink')
    p.add_argument('--no-multipoint', action='store_true')
    p.add_argument('--keep', help='make the study in DIR and keep it')
    a = p.parse_args()
    sizes = {'families': 300, 'persons': 3000, 'markers': 6000, 'large': 0, 'large_size': 250} if a.snp else \
        {'families': 500, 'persons': 9300, 'markers': 400, 'large': 5, 'large_size': 250}
    if a.quick:
        sizes = {'families': 30, 'persons': 400, 'markers': 88, 'large': 0, 'large_size': 60} if a.snp else \
            {'families': 30, 'persons': 500, 'markers': 66, 'large': 1, 'large_size': 60}
    for k in sizes:
        if getattr(a, k) is not None:
            sizes[k] = getattr(a, k)
    for program in ('unknown', 'mlink', 'linkmap'):
        if shutil.which(program) is None:
            sys.exit('genome_scan_bench.py: %s is not on PATH: install Debian\'s fastlink' % program)
    linkprep = os.path.abspath(a.linkprep)
    folder = os.path.abspath(a.keep) if a.keep else tempfile.mkdtemp(prefix='genome-scan-')
    try:
        os.makedirs(folder, exist_ok=True)
        start = time.monotonic()
        made = subprocess.run(
            [sys.executable, os.path.join(HERE, 'genome_study.py'), folder, '--families', str(sizes['families']),
             '--persons', str(sizes['persons']), '--markers', str(sizes['markers']), '--chromosomes',
             str(a.chromosomes), '--large', str(sizes['large']), '--large-size', str(sizes['large_size'])] +
            (['--snp'] if a.snp else []), check=True, capture_output=True, text=True).stdout.strip()
        print('%s%s (made in %.1f s); --jobs %d on %d processors' %
              (made, ', %d pedigrees of %d with a loop' % (sizes['large'], sizes['large_size'])
               if sizes['large'] and not a.snp else '', time.monotonic() - start, a.jobs, os.cpu_count() or 1))
        failed = two_point(linkprep, folder, a.jobs) != 0
        if not a.no_loop:
            bare_loop(linkprep, folder, a.jobs)
        if not a.snp and not a.no_multipoint:
            failed = multipoint(linkprep, folder, a.jobs) not in (0, 4) or failed
        return 1 if failed else 0
    finally:
        if not a.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
