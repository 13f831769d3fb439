#!/usr/bin/python3
"""pedtable against pedtable_check_first on tables that pedtable creates.

  creation_differential_test.py PEDTABLE PEDTABLE_CHECK_FIRST

The real program writes a created table while it checks the input, from
columns guessed on the first persons and the end of the file, and writes it
again when a person needs wider columns. The second program checks every
line first. Both run on each input of the table below, in scratch folders
that start alike; their standard output, standard error, exit status and
every file they leave must be equal, byte for byte (except the header's
date, should a run cross midnight).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading

# Enough persons that the middle of a file lies outside both samples (the
# first 1000 persons and the last 256 KiB).
PERSONS = 12000
MIDDLE = 6000


def line(n, pedigree=None, phenotypes=10, binary=None, end='\n', ppd=False):
    ped = pedigree if pedigree is not None else n // 100 + 1
    per = n % 100 + 1
    fa, mo = (0, 0) if per < 3 else (1, 2)
    sex = 1 + per % 2
    phen = ['%d %d' % (1 + (n + i) % 9, 1 + (n * 7 + i) % 9) for i in range(phenotypes)]
    if binary is not None:
        phen[0] = binary
    if ppd:
        fields = '%d %d %d %d 0 0 0 %d 0' % (ped, per, fa, mo, sex)
    else:
        fields = '%d %d %d %d %d' % (ped, per, fa, mo, sex)
    return fields + '  ' + '  '.join(phen) + end


def lines(changes=None, count=PERSONS, **kw):
    """The uniform input with the lines of `changes` (index: text) replaced."""
    changes = changes or {}
    return ''.join(changes.get(n, line(n, **kw)) for n in range(count)).encode()


BAD = '1 2 3\n'
FIELDLESS = bytes([3, 126, 1, 1]) + bytes(4) + bytes([33, 0, 1, 0]) + b' ' * 20 + b'\r'

# title, input name, input bytes, switches, table file before (None: absent)
CASES = [
    ('uniform lines', 'fam.ped', lines(), [], None),
    ('no persons', 'fam.ped', b'', [], None),
    ('blank lines only', 'fam.ped', b'\n  \n\n', [], None),
    ('few persons', 'fam.ped', lines(count=5), [], None),
    ('CR LF lines', 'fam.ped', lines(end='\r\n'), [], None),
    ('pointer layout', 'fam.ppd', lines(ppd=True), [], None),
    ('a long identifier in the middle', 'fam.ped',
     lines({MIDDLE: line(MIDDLE, pedigree=123456)}), [], None),
    ('a long identifier among the first persons', 'fam.ped',
     lines({10: line(10, pedigree=123456)}), [], None),
    ('a long identifier near the end', 'fam.ped',
     lines({PERSONS - 3: line(PERSONS - 3, pedigree=123456)}), [], None),
    ('a long identifier on the first line cut by the end sample', 'fam.ped',
     lines({PERSONS - 3700: line(PERSONS - 3700, pedigree=123456)}), [], None),
    ('more phenotypes in the middle', 'fam.ped',
     lines({MIDDLE: line(MIDDLE, phenotypes=14)}), [], None),
    ('fewer phenotypes in the middle', 'fam.ped',
     lines({MIDDLE: line(MIDDLE, phenotypes=3)}), [], None),
    ('wider in the middle, then wider again', 'fam.ped',
     lines({MIDDLE: line(MIDDLE, phenotypes=12), MIDDLE + 900: line(MIDDLE + 900, pedigree=99999999)}),
     [], None),
    ('a bad line first', 'fam.ped', lines({0: BAD}), [], None),
    ('a bad line among the first persons', 'fam.ped', lines({10: BAD}), [], None),
    ('a bad line in the middle', 'fam.ped', lines({MIDDLE: BAD}), [], None),
    ('a bad line near the end', 'fam.ped', lines({PERSONS - 2: BAD}), [], None),
    ('a bad line after a widening one', 'fam.ped',
     lines({MIDDLE: line(MIDDLE, phenotypes=12), MIDDLE + 500: BAD}), [], None),
    ('a NUL byte in the middle', 'fam.ped', lines({MIDDLE: '1 2 0 0 1  1 2\0\n'}), [], None),
    ('a number past 32 bits in the middle', 'fam.ped',
     lines({MIDDLE: '1 99999999999 0 0 1  1 2\n'}), [], None),
    ('more than 100 phenotypes in the middle', 'fam.ped',
     lines({MIDDLE: line(MIDDLE, phenotypes=101)}), [], None),
    ('more than 100 phenotypes near the end', 'fam.ped',
     lines({PERSONS - 2: line(PERSONS - 2, phenotypes=101)}), [], None),
    ('binary codes', 'fam.ped', lines(binary='0101'), ['/B1'], None),
    ('binary codes on two loci', 'fam.ped', lines(binary='0010'), ['/B1/B3'], None),
    ('too many alleles in a binary code in the middle', 'fam.ped',
     lines({MIDDLE: line(MIDDLE, binary='111')}, binary='0101'), ['/B1'], None),
    ('an allele above 35 in a binary code after a widening line', 'fam.ped',
     lines({MIDDLE: line(MIDDLE, pedigree=123456, binary='0101'),
            MIDDLE + 10: line(MIDDLE + 10, binary='0' * 40 + '1')}, binary='0101'),
     ['/B1'], None),
    ('an existing empty table', 'fam.ped', lines(), [], b''),
    ('an existing empty table, failing', 'fam.ped', lines({MIDDLE: BAD}), [], b''),
    ('an existing field-less table', 'fam.ped', lines(), [], FIELDLESS + b'old records'),
    ('an existing field-less table, failing in the middle', 'fam.ped',
     lines({MIDDLE: BAD}), [], FIELDLESS + b'old records'),
    ('an existing field-less table, failing after a widening line', 'fam.ped',
     lines({MIDDLE: line(MIDDLE, phenotypes=12), MIDDLE + 1: BAD}), [], FIELDLESS + b'x' * 1000),
    ('an existing field-less table too large to keep, failing', 'fam.ped',
     lines({MIDDLE: BAD}), [], FIELDLESS + b'x' * (1 << 20)),
    ('an existing field-less table too large to keep', 'fam.ped',
     lines(), [], FIELDLESS + b'x' * (1 << 20)),
]


def run(program, work, case, env=None):
    title, name, data, switches, before = case
    os.makedirs(work)
    with open(os.path.join(work, name), 'wb') as f:
        f.write(data)
    if before is not None:
        with open(os.path.join(work, 'out.DBF'), 'wb') as f:
            f.write(before)
    result = subprocess.run([program, name, 'out'] + switches, cwd=work, stdin=subprocess.DEVNULL,
                            capture_output=True, start_new_session=True, timeout=120,
                            env=dict(os.environ, **(env or {})))
    return result.returncode, result.stdout, result.stderr, files(work)


def run_from_pipe(program, work, data):
    """The input read from a named pipe, which cannot be read a second time."""
    os.makedirs(work)
    fifo = os.path.join(work, 'fam.ped')
    os.mkfifo(fifo)
    process = subprocess.Popen([program, 'fam.ped', 'out'], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    feeder = threading.Thread(target=lambda: open(fifo, 'wb').write(data), daemon=True)
    feeder.start()
    out, err = process.communicate(timeout=60)
    feeder.join(timeout=10)
    return process.returncode, out, err, files(work)


def files(work):
    found = {}
    for entry in sorted(os.listdir(work)):
        if not os.path.isfile(os.path.join(work, entry)):
            continue
        with open(os.path.join(work, entry), 'rb') as f:
            content = bytearray(f.read())
        if entry.endswith('.DBF') and len(content) >= 4:
            content[1:4] = b'\0\0\0'
        found[entry] = bytes(content)
    return found


def describe(outcome):
    status, out, err, found = outcome
    return 'exit %d, stdout %r, stderr %r, files %s' % (
        status, out[:200], err[:200], {k: len(v) for k, v in found.items()})


def main():
    one_pass, check_first = (os.path.abspath(p) for p in sys.argv[1:3])
    scratch = tempfile.mkdtemp(prefix='pedtable-creation-')
    failures = 0
    try:
        runs = [(case[0], lambda p, w, c=case: run(p, w, c)) for case in CASES]
        for piped in (lines(count=50), lines({20: BAD}, count=50)):
            runs.append(('read from a pipe' + (', failing' if BAD.encode() in piped else ''),
                         lambda p, w, d=piped: run_from_pipe(p, w, d)))
        for number, (title, runner) in enumerate(runs):
            ours = runner(one_pass, os.path.join(scratch, '%d-one-pass' % number))
            theirs = runner(check_first, os.path.join(scratch, '%d-check-first' % number))
            if ours != theirs:
                failures += 1
                print('FAIL %s\n  one pass:    %s\n  check first: %s' %
                      (title, describe(ours), describe(theirs)))
            else:
                print('ok   %s: %s' % (title, describe(ours)))
    finally:
        shutil.rmtree(scratch)
    if failures:
        sys.exit('%d of %d cases differ' % (failures, len(runs)))


if __name__ == '__main__':
    main()
