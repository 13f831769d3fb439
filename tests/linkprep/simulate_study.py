#!/usr/bin/python3
"""A simulated linkage study: fixed-column person records and a locus
library with a dominant trait (AFF) and numbered-allele markers M001, ...

  simulate_study.py FOLDER [--families N] [--size S] [--markers M]
                    [--alleles A] [--theta T] [--seed N]
                    [--large-family PERSONS] [--mendel FAMILY:MARKER]...
                    [--records NAME] [--library NAME]

Each family is a nuclear family of S persons: a father who carries the
disease allele, a mother, and S - 2 children. The first marker lies at
recombination fraction T (0.05) from the disease, the others are unlinked,
so a two-point scan peaks at M001. Genotypes follow Mendel's rules, so
unknown accepts them, except where --mendel FAMILY:MARKER (a family number
from 1, a marker number from 1) gives the first child of that family an
allele that neither parent has. --large-family adds one family of that many
persons at the end. The records are FOLDER/study.txt (all markers in every
record, so more than 19 markers make records that linkprep refuses) and the
library FOLDER/loci.dat; --records and --library name others.
"""

import argparse
import os
import random

PENETRANCE = 0.95
PHENOCOPY = 0.01


def locus_library(markers, alleles):
    text = 'AFF  dominant trait, %d %% penetrant\n0.99\n0.01\n%.2f %.2f %.2f\n\n' % (
        round(PENETRANCE * 100), PHENOCOPY, PENETRANCE, PENETRANCE)
    for m in range(1, markers + 1):
        text += 'M%03d marker %d\n' % (m, m)
        text += ''.join('%.6f %d\n' % (1.0 / alleles, a) for a in range(1, alleles + 1)) + '\n'
    return text + 'END\n'


def founder(rng, markers, alleles, carrier):
    """Two haplotypes: the disease allele (1 carries it), then the markers."""
    return [[1 if carrier and h == 0 else 0] + [rng.randint(1, alleles) for _ in range(markers)]
            for h in range(2)]


def transmitted(rng, parent, theta):
    """One haplotype from a parent: the first marker follows the disease
    allele with probability 1 - theta, the others are unlinked."""
    h = rng.randint(0, 1)
    first = h if rng.random() >= theta else 1 - h
    return [parent[h][0], parent[first][1]] + [parent[rng.randint(0, 1)][k] for k in range(2, len(parent[0]))]


def affected(rng, person):
    carrier = person[0][0] + person[1][0] > 0
    return rng.random() < (PENETRANCE if carrier else PHENOCOPY)


def family(rng, size, markers, alleles, theta):
    father = founder(rng, markers, alleles, True)
    mother = founder(rng, markers, alleles, False)
    children = [[transmitted(rng, father, theta), transmitted(rng, mother, theta)] for _ in range(size - 2)]
    return [('1', 'M', '', '', father), ('2', 'F', '', '', mother)] + [
        (str(i + 3), rng.choice('MF'), '1', '2', c) for i, c in enumerate(children)]


def make_impossible(people, marker, alleles):
    """The first child gets an allele that neither parent carries."""
    parents = {h[marker] for p in people[:2] for h in p[4]}
    spare = [a for a in range(1, alleles + 1) if a not in parents]
    if not spare:
        raise SystemExit('marker %d has no allele that the parents lack; use more alleles' % marker)
    child = people[2][4]
    child[0][marker] = child[1][marker] = spare[0]


def record(word, person, rng, markers):
    ident, sex, father, mother, haps = person
    status = '2' if affected(rng, haps) else '1'
    line = '%-8s%-4s %-48s%-6s%s%-4s%-4s' % (word, ident, '', '', sex, father, mother)
    line += 'AFF ' + status.ljust(8)
    for m in range(1, markers + 1):
        line += ('M%03d' % m) + ('%d%d' % (haps[0][m], haps[1][m])).ljust(8)
    return line.rstrip() + '\n'


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('folder')
    p.add_argument('--families', type=int, default=40)
    p.add_argument('--size', type=int, default=8)
    p.add_argument('--markers', type=int, default=10)
    p.add_argument('--alleles', type=int, default=6)
    p.add_argument('--theta', type=float, default=0.05)
    p.add_argument('--seed', type=int, default=1)
    p.add_argument('--large-family', type=int, default=0)
    p.add_argument('--mendel', action='append', default=[])
    p.add_argument('--records', default='study.txt')
    p.add_argument('--library', default='loci.dat')
    a = p.parse_args()
    if a.size < 3 or a.alleles > 9:
        raise SystemExit('families need at least 3 persons, and alleles are the digits 1 to 9')
    rng = random.Random(a.seed)
    studies = [family(rng, a.size, a.markers, a.alleles, a.theta) for _ in range(a.families)]
    if a.large_family:
        studies.append(family(rng, a.large_family, a.markers, a.alleles, a.theta))
    for spec in a.mendel:
        f, m = (int(x) for x in spec.split(':'))
        make_impossible(studies[f - 1], m, a.alleles)
    os.makedirs(a.folder, exist_ok=True)
    with open(os.path.join(a.folder, a.library), 'w') as out:
        out.write(locus_library(a.markers, a.alleles))
    with open(os.path.join(a.folder, a.records), 'w') as out:
        for i, people in enumerate(studies):
            word = 'F%04d' % (i + 1)
            for person in people:
                out.write(record(word, person, rng, a.markers))


if __name__ == '__main__':
    main()
