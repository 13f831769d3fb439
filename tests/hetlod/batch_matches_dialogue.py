#!/usr/bin/python3
"""Runs hetlod's batch mode and its dialogue on the same lods and compares
the reports byte for byte: the bundled worked example, the generated tests
that reference_report.py checks against its own reading of the analysis
(as wide tables, and as one tidy table), and a run of 500 families at 41
points, far beyond the dialogue's limits, against that reading.

Lods are written with repr(), which gives back the same doubles, so the two
modes must agree to the last printed digit.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_report  # noqa: E402

HEADER = "\n  HOMOGENEITY TESTS\n"
failures = []


def run(args, cwd, stdin=b''):
    return subprocess.run(args, cwd=cwd, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, start_new_session=True, timeout=120)


def check(name, ok, detail=''):
    if not ok:
        failures.append(f'{name}: {detail}')
        print(f'FAILED {name}: {detail}')


def first_difference(a, b):
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return f'at {at}: {a[max(0, at - 80):at + 60]!r} / {b[max(0, at - 80):at + 60]!r}'


def dialogue_report(binary, scratch, answers):
    with open(os.path.join(scratch, 'answers.txt'), 'w') as f:
        f.write(answers)
    done = run([binary], scratch, b'answers.txt\nreport.txt\n')
    check('dialogue run', done.returncode == 0 and not done.stderr, done.stderr)
    with open(os.path.join(scratch, 'report.txt')) as f:
        return f.read()


def batch_report(binary, scratch, files, tables):
    done = run([binary] + (['--tables'] if tables else []) + files, scratch)
    check('batch run', done.returncode == 0 and not done.stderr, done.stderr[:300])
    return done.stdout.decode()


def tests_of(report):
    """The reports of the single runs, without the title lines of batch mode."""
    assert report.startswith(HEADER), report[:80]
    return re.split(r'\n Run: [^\n]*\n', report[len(HEADER):])[1:]


def worked_example(binary, examples, scratch):
    dialogue = dialogue_report(binary, scratch, open(os.path.join(examples, 'hetlod-answers.txt')).read())
    # The example's families A, B and C by their numbers, as the dialogue
    # names them.
    lines = open(os.path.join(examples, 'hetlod-lods.txt')).read().splitlines()
    numbered = os.path.join(scratch, 'numbered-lods.txt')
    with open(numbered, 'w') as f:
        f.write('\n'.join([lines[0]] + [f'{k} ' + l.split(None, 1)[1] for k, l in enumerate(lines[1:], 1)]) + '\n')
    batch = batch_report(binary, scratch, [numbered], True)
    title = '\n Run: ' + numbered + '\n'
    expected = HEADER + title + dialogue[len(HEADER):]
    check('worked example', batch == expected, first_difference(batch, expected))


def generated_tests(rng, count):
    """The tests of reference_report.generate, as (n, tables, thetas, families,
    answer words)."""
    answers, _ = reference_report.generate(rng, count)
    words = answers.split()
    tests, at = [], 0
    while words[at] != '0':
        start = at
        n = int(words[at]); tables = int(words[at + 1]); at += 2
        thetas = [float(w) for w in words[at:at + n]]; at += n
        families = []
        while words[at] != '0':
            if words[at] == '1':
                families.append([float(w) for w in words[at + 1:at + 1 + n]]); at += 1 + n
            else:
                r, s = float(words[at + 1]), float(words[at + 2]); at += 3
                families.append(reference_report.lods_counts(r, s, thetas))
        at += 1
        tests.append((n, tables, thetas, families, words[start:at]))
    return answers, tests


def write_wide(path, thetas, families):
    with open(path, 'w') as f:
        f.write('family ' + ' '.join(repr(t) for t in thetas) + '\n')
        for k, lods in enumerate(families):
            # Named by their numbers, the families read as the dialogue's.
            f.write(f'{k + 1} ' + ' '.join(repr(x) for x in lods) + '\n')


def write_tidy(path, tests):
    with open(path, 'w') as f:
        f.write('run\tloci\tfamily\tpedigree\ttheta\tlod\n')
        for k, (_, _, thetas, families, _) in tests:
            for p, lods in enumerate(families):
                for t, x in zip(thetas, lods):
                    f.write(f'test{k}\tT M\t{p + 1}\t{p + 1}\t{t!r}\t{x!r}\n')


def compare_generated(binary, scratch, seed, count):
    answers, tests = generated_tests(random.Random(seed), count)
    dialogue = dialogue_report(binary, scratch, answers)
    # Each run's report, with or without its lod table as the test asked.
    def chosen(with_tables, without, runs):
        return HEADER + ''.join((with_tables if t[1] else without)[i] for i, t in enumerate(runs))

    files = []
    for k, (_, _, thetas, families, _) in enumerate(tests):
        name = f'test{k:03d}.txt'
        write_wide(os.path.join(scratch, name), thetas, families)
        files.append(name)
    wide = chosen(tests_of(batch_report(binary, scratch, files, True)),
                  tests_of(batch_report(binary, scratch, files, False)), tests)
    check(f'seed {seed}: {len(tests)} tests as wide tables', wide == dialogue,
          first_difference(wide, dialogue))

    # A tidy run needs a family; the dialogue's report of just those tests.
    linked = [t for t in tests if t[3]]
    write_tidy(os.path.join(scratch, 'tidy.tsv'), list(enumerate(linked)))
    tidy = chosen(tests_of(batch_report(binary, scratch, ['tidy.tsv'], True)),
                  tests_of(batch_report(binary, scratch, ['tidy.tsv'], False)), linked)
    expected = HEADER + ''.join(reference_report.analyse(*t[:4]) for t in linked)
    subset = dialogue_report(binary, scratch, reference_answers(linked))
    check(f'seed {seed}: the dialogue on the tests with families', subset == expected,
          first_difference(subset, expected))
    check(f'seed {seed}: {len(linked)} tests in one tidy table', tidy == subset,
          first_difference(tidy, subset))
    return len(tests)


def reference_answers(tests):
    """The answers that give just these tests to the dialogue."""
    return '\n'.join([w for t in tests for w in t[4]] + ['0']) + '\n'


def large_run(binary, scratch):
    rng = random.Random(500)
    thetas = [round(0.0125 * i, 4) for i in range(41)]
    families = [[round(rng.uniform(-3, 2), 3) for _ in thetas] for _ in range(500)]
    write_wide(os.path.join(scratch, 'large.txt'), thetas, families)
    batch = batch_report(binary, scratch, ['large.txt'], True)
    expected = HEADER + '\n Run: large.txt\n' + reference_report.analyse(41, 1, thetas, families)
    check('500 families at 41 points', batch == expected, first_difference(batch, expected))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--bin', required=True)
    parser.add_argument('--examples', required=True)
    parser.add_argument('--seeds', type=int, default=3)
    parser.add_argument('--tests', type=int, default=100)
    args = parser.parse_args()
    binary = os.path.abspath(args.bin)
    total = 0
    with tempfile.TemporaryDirectory(prefix='hetlod-batch-') as scratch:
        worked_example(binary, os.path.abspath(args.examples), scratch)
        for seed in range(1, args.seeds + 1):
            total += compare_generated(binary, scratch, seed, args.tests)
        large_run(binary, scratch)
    print(f'{total} generated tests compared; {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
