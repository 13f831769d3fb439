#!/usr/bin/python3
"""locimport killed at random moments, and two runs at once on one library.

  interrupted_runs_test.py LOCIMPORT

Killed: 20 trials over a generated parameter file, into an empty library
and into one that ends with its END line. Every trial must leave the library
as it was plus whole entries, in order (with the END line last, or, killed
between two of its steps, without it). Two at once: both runs succeed and
the library holds the whole entries of one run, then those of the other.
"""

import os
import random
import signal
import subprocess
import sys
import tempfile
import time

LOCI = 1000
# Numbers beyond the alleles that every frequency line carries: the reading
# takes time, so that the writes are spread over the run.
PADDING = 1500


def parameter_file(path, loci):
    rng = random.Random(loci)
    lines = [f'{loci} 0 0', '0 0.0 0.0 0', ' '.join(str(i + 1) for i in range(loci))]
    pad = ' '.join(['0.5'] * PADDING)
    for q in range(loci):
        kind = q % 4
        alleles = 2 if kind == 0 else rng.randint(1, 20)
        freqs = ' '.join(str(round(rng.random(), 4)) for _ in range(alleles))
        if kind == 0:
            lines += ['0 2', f'{freqs} {pad}', '1', '1.5 2.5 3.5', '0.5', '1.25']
        elif kind == 1:
            classes = rng.randint(1, 20)
            lines += [f'1 {alleles}', f'{freqs} {pad}', str(classes)]
            lines += ['0.01 0.5 0.99'] * classes
        elif kind == 2:
            factors = rng.randint(1, 21)
            lines += [f'2 {alleles}', f'{freqs} {pad}', str(factors)]
            lines += [''.join(rng.choice('01') for _ in range(factors)) for _ in range(alleles)]
        else:
            lines += [f'3 {alleles}', f'{freqs} {pad}']
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def entry_ends(library):
    """The lengths of the prefixes of `library` that end on a whole entry:
    every entry ends with the blank line CR LF after a line end."""
    ends = [0]
    at = library.find(b'\n\r\n')
    while at >= 0:
        ends.append(at + 3)
        at = library.find(b'\n\r\n', at + 3)
    return ends


def run(locimport, args, cwd):
    return subprocess.run([locimport] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          start_new_session=True, timeout=60)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def killed_trials(locimport, folder):
    problems = []
    parameter_file(os.path.join(folder, 'in.dat'), LOCI)
    start = time.monotonic()
    done = run(locimport, ['in.dat', 'whole.lib', '0'], folder)
    duration = time.monotonic() - start
    if done.returncode != 0:
        return [f'the uninterrupted run failed: {done.returncode} {done.stderr!r}']
    entries = read(os.path.join(folder, 'whole.lib'))
    ends = set(entry_ends(entries))
    if max(ends) != len(entries):
        return ['the uninterrupted run does not end on a whole entry']

    rng = random.Random(20)
    old = b'OLD  kept\n0.5 1\n\n'
    for trial in range(20):
        library = os.path.join(folder, f'trial{trial}.lib')
        with_end = trial % 2 == 1
        before = old + (b'END\n\n' if with_end else b'')
        write(library, before)
        child = subprocess.Popen([locimport, 'in.dat', os.path.basename(library), '0'], cwd=folder,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        time.sleep(rng.uniform(0, duration))
        child.send_signal(signal.SIGKILL if trial % 4 < 2 else signal.SIGTERM)
        child.wait()
        got = read(library)
        new = got[len(old):] if got.startswith(old) else None
        if new is not None and with_end:
            new = new[:-len(b'END\n\n')] if new.endswith(b'END\n\n') else new
        # The one exception locimport(1) names: SIGKILL while an entry that
        # spans a 4096-byte boundary of the file is written, cut there.
        cut_by_kill = (new is not None and trial % 4 < 2 and len(got) % 4096 == 0 and
                       entries[:len(new)] == new)
        if not cut_by_kill and (new is None or len(new) not in ends or entries[:len(new)] != new):
            problems.append(f'trial {trial} (exit {child.returncode}, END line {with_end}) left '
                            f'{len(got)} bytes that are not the old library and whole entries: '
                            f'...{got[-60:]!r}')
    return problems


def concurrent_runs(locimport, folder):
    problems = []
    loci = 300
    parameter_file(os.path.join(folder, 'two.dat'), loci)
    for start, name in ((1, 'a.lib'), (401, 'b.lib')):
        done = run(locimport, ['two.dat', name, str(start)], folder)
        if done.returncode != 0:
            return [f'the run into {name} failed: {done.stderr!r}']
    a = read(os.path.join(folder, 'a.lib'))
    b = read(os.path.join(folder, 'b.lib'))
    for round_number in range(3):
        library = f'both{round_number}.lib'
        runs = [subprocess.Popen([locimport, 'two.dat', library, str(start)], cwd=folder,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, start_new_session=True)
                for start in (1, 401)]
        results = [(p.wait(timeout=60), p.stderr.read()) for p in runs]
        for p in runs:
            p.stdout.close()
            p.stderr.close()
        if any(code != 0 or err for code, err in results):
            problems.append(f'round {round_number}: a run failed: {results!r}')
        got = read(os.path.join(folder, library))
        if got not in (a + b, b + a):
            problems.append(f'round {round_number}: the library of {len(got)} bytes is not one run\'s '
                            f'entries after the other\'s ({len(a)} + {len(b)} bytes)')
    return problems


def main():
    locimport = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix='locimport-interrupted-') as folder:
        problems = killed_trials(locimport, folder) + concurrent_runs(locimport, folder)
    for p in problems:
        print('FAIL', p)
    if problems:
        return 1
    print('20 killed runs left whole entries; two runs at once appended one after the other')
    return 0


if __name__ == '__main__':
    sys.exit(main())
