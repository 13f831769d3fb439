#!/usr/bin/python3
"""Compares the reports of the hetlod binary, byte for byte, with those of a
separate reading of the analysis in Python, over many generated tests.

Python's floats are IEEE doubles, math.log10/exp/sqrt and ** call the same C
library, and %-formatting rounds as printf does, so every printed figure
must agree. The generated lods stay well inside the double range, where the
arithmetic must be exactly the plain one.
"""

import argparse
import math
import os
import random
import subprocess
import sys
import tempfile


def lods_counts(r, s, thetas):
    c = (r + s) * 0.30103
    out = []
    for t in thetas:
        if r != 0 and t == 0:
            out.append(-90.0); continue
        rt = r * math.log10(t) if r != 0 else 0.0
        if s != 0:
            st = s * math.log10(1 - t) if t != 1 else -math.inf
        else:
            st = 0.0
        out.append((c + rt) + st)
    return out

def row(a, vals):
    s = " %5.2f  " % a
    for i, v in enumerate(vals):
        s += "%10.4f" % v
        if i == 9: s += "\n        "
    return s + "\n"

def pval(c):
    if not c > 0: return 0.5
    z = math.sqrt(c); t = 1/(1+0.33267*z); D = 0.39894228*math.exp(-0.5*c)
    return (t*D)*(0.4361836 + t*(0.937298*t - 0.1201676))

def analyse(n, tables, thetas, fams):
    out = ""
    th = thetas + [0.5]
    excl = [False]*n; sums = [0.0]*n + [0.0]; L = []
    for lods in fams:
        row_l = []
        for i in range(n):
            sums[i] += lods[i]
            if lods[i] < -30: row_l.append(0.0); excl[i] = True
            else: row_l.append(10.0 ** lods[i])
        L.append(row_l)
    h1 = 0.0; h1i = n
    for i in range(n):
        if excl[i]: sums[i] = -99.0
        elif sums[i] > h1: h1 = sums[i]; h1i = i
    clink = 4.60517 * h1; plink = pval(clink)
    h2 = h1; h2a = 1.0; h2i = h1i
    if tables:
        out += "\n Lod table\n\n Alpha\n" + row(1.0, sums)
    a = 1.0
    while True:
        a -= 0.05
        if not a > 0.01: break
        q = 1 - a; vals = []
        for j in range(n):
            P = 1.0
            for f in L: P *= a * f[j] + q
            if P < 1e-30: vals.append(-99.0); continue
            v = math.log10(P); vals.append(v)
            if v > h2: h2 = v; h2a = a; h2i = j
        if tables: out += row(a, vals + [0.0])
    if tables:
        out += row(0.0, [0.0]*(n+1)) + "\n        " + "".join("%10.4f" % t for t in th) + "\n" + " "*40 + "Theta\n"
    if h2i == n: h2a = 0.0; chet = ctot = 0.0
    else: chet = 4.60517*(h2-h1); ctot = 4.60517*h2
    phet = pval(chet); ptot = 0.5*math.exp(-0.5*ctot)
    out += "\n Hypotheses  Max. lod  Alpha  Theta\n"
    out += " H2%18.3f%7.2f%7.2f\n" % (h2, h2a, th[h2i])
    out += " H1%18.3f    (1)%7.2f\n H0              (0)     (0)   (0.5)" % (h1, th[h1i])
    out += "\n Components of chi-square\n\n Source                  d.f.   chi-square  p-value\n"
    out += " H2 vs. H1  Heterogeneity  1%13.3f%9.4f\n" % (chet, phet)
    out += " H1 vs. H0  Linkage        1%13.3f%9.4f\n" % (clink, plink)
    out += " H2 vs. H0  Total          2%13.3f%9.4f\n" % (ctot, ptot)
    out += "\n\n Family nr.  Posterior prob. of linkage\n"
    for k, f in enumerate(L):
        Lf = 1.0 if h2i == n else f[h2i]
        t = h2a * Lf
        out += " %8d%22.4f\n" % (k+1, t/(t+(1-h2a)))
    return out


def generate(rng, tests):
    answers = []
    expected = "\n  HOMOGENEITY TESTS\n"
    for _ in range(tests):
        n = rng.randint(1, 20)
        tables = rng.randint(0, 1)
        thetas = [rng.choice([0.0, 0.5, 1.0, round(rng.random() * 0.5, rng.randint(1, 4))])
                  for _ in range(n)]
        answers += [str(n), str(tables)] + [repr(t) for t in thetas]
        fams = []
        for _ in range(rng.randint(0, 12)):
            if rng.random() < 0.5:
                lods = [round(rng.uniform(-5, 4), rng.randint(0, 4)) for _ in range(n)]
                if rng.random() < 0.1:
                    lods[rng.randrange(n)] = -30.0
                answers += ["1"] + [repr(x) for x in lods]
            else:
                r = rng.randint(0, 10)
                s = rng.randint(0, 30)
                answers += [rng.choice(["2", "3", "-1"]), str(r), str(s)]
                lods = lods_counts(float(r), float(s), thetas)
            fams.append(lods)
        answers.append("0")
        expected += analyse(n, tables, thetas, fams)
    answers.append("0")
    return "\n".join(answers) + "\n", expected


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--bin', required=True, help='the hetlod binary')
    parser.add_argument('--seeds', type=int, default=3)
    parser.add_argument('--tests', type=int, default=100)
    args = parser.parse_args()
    failed = 0
    with tempfile.TemporaryDirectory(prefix='hetlod-ref-') as scratch:
        for seed in range(1, args.seeds + 1):
            answers, expected = generate(random.Random(seed), args.tests)
            with open(os.path.join(scratch, 'answers.txt'), 'w') as f:
                f.write(answers)
            run = subprocess.run([os.path.abspath(args.bin)], cwd=scratch, input=b'answers.txt\nreport.txt\n',
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 start_new_session=True, timeout=60)
            with open(os.path.join(scratch, 'report.txt')) as f:
                got = f.read()
            if run.returncode != 0 or run.stderr or got != expected:
                failed += 1
                print(f'seed {seed}: exit {run.returncode}, stderr {run.stderr!r}')
                at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                          min(len(got), len(expected)))
                print(f'  hetlod:    {got[max(0, at - 120):at + 80]!r}')
                print(f'  reference: {expected[max(0, at - 120):at + 80]!r}')
    print(f'{args.seeds - failed} of {args.seeds} generated runs agree')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
