#!/usr/bin/python3
"""pedtable on several threads against pedtable on one.

  threads_differential_test.py PEDTABLE [--inputs N] [--seed S] [--jobs J]
                               [--read-error-shim LIBRARY]

Every input runs twice in scratch folders that start alike: once with
PEDTABLE_THREADS=1, the one pass, and once with several threads and blocks
of a few bytes to a few KiB (PEDTABLE_BLOCK_BYTES), so that even small
inputs are cut into many blocks. Standard output, standard error, exit
status and every file left must be equal, byte for byte (except a table
header's date, should a run cross midnight).

The inputs: the column-rewrite inputs of the creation test, and N random
inputs of 1 to 50,000 lines built from a pool of varied lines (LF, CR LF
and CR line ends, blank and comment lines, sex codes that are warned of, a
byte-order mark), with failing lines put at random places, on the last line
of a block, on the first line of the next block, and on the file's last
line, and with a read error at a random byte or at a block's end when the
preloaded read-error library is given; into a created table, an existing
one with fields (some of them lacking fields, which is warned of), one
without fields, or an empty file. The blocks end where the program cuts
them: after the last line end before each multiple of the block size read.
"""

import argparse
import concurrent.futures
import math
import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import creation_differential_test as creation  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fixtures', 'pedtable')
BLOCK_SIZES = [16, 64, 200, 1000, 4096, 16384]
THREADS = ['2', '3', '4']


def pool_line(rng, n, ppd):
    """One line of the pool: mostly persons, some blank, comment, CR LF and
    long lines."""
    kind = rng.random()
    if kind < 0.01:
        return '\n'
    if kind < 0.015:
        return '   \t \n'
    if kind < 0.02:
        return 'x comment line\n'
    ped, per = n // 50 + 1, n % 50 + 1
    fa, mo = (0, 0) if per < 3 else (1, 2)
    count = rng.choice([0, 3, 10, 10, 10, 12]) if kind > 0.05 else rng.randint(30, 100)
    phen = ['%d %d' % (rng.randint(1, 9), rng.randint(1, 9)) for _ in range(count)]
    if phen and rng.random() < 0.001:
        # Text beyond ASCII, which gives a created table its language driver.
        phen[0] = '\u00e9\u00e9'
    # Now and then a sex code other than 1 or 2, which is warned of.
    sex = rng.choice('03x') if rng.random() < 0.002 else str(1 + per % 2)
    if ppd:
        fields = '%d %d %d %d 0 0 0 %s 0' % (ped, per, fa, mo, sex)
    else:
        fields = '%d %d %d %d %s' % (ped, per, fa, mo, sex)
    end = '\r\n' if kind < 0.03 else '\r' if kind < 0.04 else '\n'
    return (fields + ('  ' + '  '.join(phen) if phen else '') + end)


def padded(text, length):
    """`text` filled up with blanks to `length` bytes, line feed included;
    None when it does not fit."""
    body = text.rstrip('\n')
    if len(body) + 1 > length:
        return None
    return (body + ' ' * (length - 1 - len(body)) + '\n').encode()


def failing_line(rng, old, binary):
    """A line of the same length as `old` that the program refuses, or
    that forces wider columns; None when none fits."""
    length = len(old)
    choices = ['few', 'nul', 'big', 'wide']
    if binary:
        choices += ['alleles', 'high']
    kind = rng.choice(choices)
    if kind == 'nul':
        if length < 3:
            return None
        at = rng.randrange(0, length - 1)
        return old[:at] + b'\0' + old[at + 1:]
    text = {
        'few': '1 2 3',
        'big': '1 99999999999 0 0 1',
        'wide': '%d 1 0 0 1  12' % rng.choice([1234, 123456, 99999999]),
        'alleles': '1 7 0 0 1  111',
        'high': '1 7 0 0 1  ' + '0' * 40 + '1',
    }[kind]
    return padded(text, length)


def block_ends(data, size):
    """Where the program's blocks end: after the last line end before each
    multiple of the block size, where a carriage return at the multiple
    waits for what follows it."""
    ends = []
    for edge in range(size, len(data), size):
        start = ends[-1] if ends else 0
        if data[edge - 1:edge] == b'\n':
            end = edge
        else:
            end = max(data.rfind(b'\n', start, edge - 1), data.rfind(b'\r', start, edge - 1)) + 1
        if end > start:
            ends.append(end)
    return ends


def line_starts(lines):
    starts, at = [], 0
    for line in lines:
        starts.append(at)
        at += len(line)
    return starts


def random_case(rng, pools, number, shim):
    ppd = rng.random() < 0.2
    pool = pools[ppd]
    count = max(1, int(math.exp(rng.uniform(0, math.log(50000)))))
    start = rng.randrange(0, len(pool) - count + 1)
    lines = list(pool[start:start + count])
    binary = rng.random() < 0.2
    if binary:
        for i in range(0, len(lines), 7):
            lines[i] = padded('1 %d 0 0 1  0101  12' % (i % 50 + 1), len(lines[i])) or lines[i]
    if rng.random() < 0.1:
        lines[-1] = lines[-1].rstrip(b'\n')
    size = rng.choice(BLOCK_SIZES)
    data = b''.join(lines)
    ends = block_ends(data, size)
    starts = line_starts(lines)
    index_at = {s: i for i, s in enumerate(starts)}
    targets = []
    for _ in range(rng.choice([0, 0, 1, 1, 2, 3])):
        where = rng.random()
        if where < 0.35 and ends:
            # The last line of a block, or the first of the next.
            end = rng.choice(ends)
            first = index_at.get(end)
            if first is not None:
                targets.append(first - 1 if rng.random() < 0.5 else first)
        elif where < 0.45:
            targets.append(len(lines) - 1)
        else:
            targets.append(rng.randrange(0, len(lines)))
    for t in targets:
        if 0 <= t < len(lines):
            bad = failing_line(rng, lines[t], binary)
            if bad is not None:
                lines[t] = bad if lines[t].endswith(b'\n') else bad.rstrip(b'\n')
    data = b''.join(lines)
    if rng.random() < 0.05:
        data = b'\xef\xbb\xbf' + data
    env = {}
    if shim and rng.random() < 0.1:
        # A read error at a random byte, or right at a block's end.
        fail_at = rng.choice(ends) if ends and rng.random() < 0.5 else rng.randrange(0, len(data) + 1)
        env = {'LD_PRELOAD': shim, 'FAIL_READ_FILE': 'fam.ppd' if ppd else 'fam.ped',
               'FAIL_READ_AFTER': str(fail_at)}
        # A preloaded library comes before the sanitizers' runtime.
        if 'ASAN_OPTIONS' in os.environ:
            env['ASAN_OPTIONS'] = os.environ['ASAN_OPTIONS'] + ':verify_asan_link_order=0'
    table = rng.choice([None, None, 'table28.dbf', 'ten.dbf', 'mixed.dbf', 'nofields.dbf', b''])
    if isinstance(table, str):
        with open(os.path.join(FIXTURES, table), 'rb') as f:
            table = f.read()
    switches = ['/B1'] if binary else []
    title = 'random input %d: %d lines, %s, %d-byte blocks' % (number, len(lines), 'PPD' if ppd else 'PED', size)
    return title, ('fam.ppd' if ppd else 'fam.ped', data, switches, table), size, env


def run(program, work, case, env):
    outcome = creation.run(program, work, ('',) + case, env)
    shutil.rmtree(work)
    return outcome


def compare(program, scratch, job):
    number, title, case, threads_env, env = job
    one = run(program, os.path.join(scratch, '%d-one' % number), case, dict(env, PEDTABLE_THREADS='1'))
    many = run(program, os.path.join(scratch, '%d-many' % number), case, dict(env, **threads_env))
    if one == many:
        return one[0], None
    return one[0], 'FAIL %s (%s)\n  one thread: %s\n  threads:    %s' % (
        title, ' '.join('%s=%s' % kv for kv in dict(env, **threads_env).items()),
        creation.describe(one), creation.describe(many))


def main():
    p = argparse.ArgumentParser()
    p.add_argument('pedtable')
    p.add_argument('--inputs', type=int, default=1000)
    p.add_argument('--seed', type=int, default=19)
    p.add_argument('--jobs', type=int, default=4)
    p.add_argument('--read-error-shim', help='the preloaded library that fails reading, for read errors')
    a = p.parse_args()
    program = os.path.abspath(a.pedtable)
    rng = random.Random(a.seed)
    pools = {ppd: [pool_line(rng, n, ppd).encode() for n in range(60000)] for ppd in (False, True)}

    jobs = []
    for title, name, data, switches, before in creation.CASES:
        for size in (1000, 65536):
            env = {'PEDTABLE_THREADS': '4', 'PEDTABLE_BLOCK_BYTES': str(size)}
            jobs.append((len(jobs), '%s, %d-byte blocks' % (title, size), (name, data, switches, before), env, {}))
    shim = a.read_error_shim and os.path.abspath(a.read_error_shim)
    for number in range(a.inputs):
        title, case, size, env = random_case(rng, pools, number, shim)
        threads_env = {'PEDTABLE_THREADS': rng.choice(THREADS), 'PEDTABLE_BLOCK_BYTES': str(size)}
        jobs.append((len(jobs), title, case, threads_env, env))

    scratch = tempfile.mkdtemp(prefix='pedtable-threads-')
    failures = []
    statuses = {}
    try:
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            for status, problem in pool.map(lambda job: compare(program, scratch, job), jobs):
                statuses[status] = statuses.get(status, 0) + 1
                if problem:
                    failures.append(problem)
                    print(problem)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print('exit statuses of the one pass: %s' % ', '.join('%d: %d' % kv for kv in sorted(statuses.items())))
    print('%d of %d inputs differ' % (len(failures), len(jobs)))
    if failures:
        sys.exit(1)


if __name__ == '__main__':
    main()
