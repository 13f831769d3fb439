#!/usr/bin/python3
"""A simulated genome-wide linkage study at a real study's size.

  genome_study.py FOLDER [--snp] [--families N] [--persons N]
                  [--markers N] [--chromosomes N] [--large N]
                  [--large-size N] [--many-alleles N] [--seed N]
                  [--type-all]

Families are extended pedigrees: a founder couple, one of whom carries a
dominant disease allele, their children married to spouses from outside,
and grandchildren, sized so that the study has about --persons persons.
--large of them are pedigrees of about --large-size persons over four
generations in which two first cousins marry: a marriage loop, whose
breaker (one cousin) is marked in the records. The disease locus lies on
chromosome 2, between two markers, in 60 % of the families and is unlinked
in the others. Markers are spread evenly over the chromosomes; crossovers
follow Haldane's map function (a Poisson process along each chromosome).

Microsatellites (the default) have 8 to 12 alleles, and --many-alleles of
them 30 (beyond fastlink's 25, so linkprep condenses them; pedigrees of
more than 40 persons are untyped there, since their founders carry more
alleles than condensing takes, unless --type-all). Written:
  FOLDER/study.ped, study.dat   LINKAGE pedigree file (before pointers) and
                                parameter file of the trait and all markers
  FOLDER/study.map              the markers' map (chromosome, name, cM, bp)
  FOLDER/chrom.txt, chrom.dat   fixed-column records and locus library of
                                the trait and the markers of chromosome 2
                                alone (loop breakers marked 2 in column 13)
In the LINKAGE pedigree file, which has no column for loop breakers, the
large pedigrees have the same size but the cousins marry spouses from
outside, so no loop is left that linkprep could not break.

With --snp: biallelic SNPs as a PLINK text set FOLDER/study.ped and
FOLDER/study.map (the large pedigrees without their loop, for the same
reason), to be read with --plink and --model 0.001,0.001,0.95,0.95.
"""

import argparse
import bisect
import os
import random

CODES = '123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
TRAIT_CHROMOSOME = 2
LINKED_SHARE = 0.6
PENETRANCE = 0.95
PHENOCOPY = 0.001
MISSING = 0.03  # genotypes not typed
CM_PER_CHROMOSOME = 150.0
# linkprep condenses a marker within a family to at most 19 codes, so
# pedigrees larger than this are not typed at the markers of 30 alleles.
LARGE_WITH_MANY = 40


class Person:
    __slots__ = ('ident', 'sex', 'father', 'mother', 'haps', 'breaker', 'founder', 'cousin')

    def __init__(self, ident, sex, father=None, mother=None):
        self.ident, self.sex, self.father, self.mother = ident, sex, father, mother
        self.haps, self.breaker, self.founder, self.cousin = None, False, father is None, False


def pedigree(rng, target, loop):
    """About target persons: built again larger while spouses left out
    keep it short."""
    ask = target
    persons = build(rng, ask, loop)
    while len(persons) < target and ask < 2 * target:
        ask += target - len(persons)
        persons = build(rng, ask, loop)
    return persons


def build(rng, target, loop):
    """Persons in generation order, parents before children. Couples have k
    children each, the smallest k that reaches the target in four
    generations; with loop the first children of the first two couples of
    the second generation marry each other."""
    k = 2
    while 2 + 2 * k + 2 * k * k + k * k * k < target:
        k += 1
    persons = []

    def new(sex, father=None, mother=None):
        p = Person(str(len(persons) + 1), sex, father, mother)
        persons.append(p)
        return p

    couples = [(new('M'), new('F'), 0)]
    cousins = []
    at = 0
    while at < len(couples) and len(persons) < target:
        father, mother, generation = couples[at]
        at += 1
        for j in range(k):
            if len(persons) >= target:
                break
            held = loop and generation == 1 and j == 0 and len(cousins) < 2
            sex = ('M' if not cousins else 'F') if held else rng.choice('MF')
            child = new(sex, father, mother)
            if held:
                cousins.append(child)
                if len(cousins) == 2:
                    cousins[0].breaker = cousins[1].cousin = True
                    couples.append((cousins[0], cousins[1], generation + 1))
                continue
            if generation < 2 and len(persons) + 1 + k <= target:
                spouse = new('F' if child.sex == 'M' else 'M')
                couple = (child, spouse) if child.sex == 'M' else (spouse, child)
                couples.append(couple + (generation + 1,))
    # Spouses whose couple got no children before the target was reached
    # would stand unconnected to the pedigree, which unknown takes for an
    # unbroken loop when the pedigree has a loop.
    parents = {id(q.father) for q in persons} | {id(q.mother) for q in persons}
    return [q for q in persons if not q.founder or id(q) in parents]


def sizes(families, persons, large, large_size):
    """Family sizes: --large of about large_size, the rest even shares."""
    rest = max(persons - large * large_size, 3 * (families - large))
    small = families - large
    return [large_size] * large + [rest // small + (1 if i < rest % small else 0) for i in range(small)]


class Genome:
    """Marker positions per chromosome, with the disease locus inserted on
    its chromosome for linked families or on a chromosome of its own."""

    def __init__(self, markers, chromosomes):
        per = [markers // chromosomes + (1 if c < markers % chromosomes else 0) for c in range(chromosomes)]
        self.names, self.positions = [], []
        n = 0
        for c, count in enumerate(per):
            step = CM_PER_CHROMOSOME / count
            self.positions.append([step * (i + 0.5) for i in range(count)])
            self.names.append(['D%02dS%03d' % (c + 1, i + 1) for i in range(count)])
            n += count
        chrom = self.positions[TRAIT_CHROMOSOME - 1]
        half = len(chrom) // 2
        self.trait_cm = (chrom[half - 1] + chrom[half]) / 2 if len(chrom) > 1 else chrom[0] + 1.0
        self.trait_index = bisect.bisect(chrom, self.trait_cm)

    def layout(self, linked):
        """Positions per chromosome as the family's haplotypes hold them."""
        out = [list(p) for p in self.positions]
        if linked:
            out[TRAIT_CHROMOSOME - 1].insert(self.trait_index, self.trait_cm)
        else:
            out.append([0.0])
        return out


def gamete(rng, parent, layout):
    out = []
    for c, positions in enumerate(layout):
        strand = rng.getrandbits(1)
        start, at = 0, rng.expovariate(0.01)
        pieces = []
        while at < positions[-1]:
            cut = bisect.bisect(positions, at)
            pieces.append(parent.haps[strand][c][start:cut])
            strand, start = 1 - strand, cut
            at += rng.expovariate(0.01)
        pieces.append(parent.haps[strand][c][start:])
        out.append([a for piece in pieces for a in piece])
    return out


def drop(rng, persons, layout, alleles, linked, genome):
    """Founder haplotypes drawn from the allele counts, the first founder a
    carrier; children from their parents' gametes."""
    disease = (TRAIT_CHROMOSOME - 1, genome.trait_index) if linked else (len(layout) - 1, 0)
    for p in persons:
        if p.founder:
            p.haps = []
            for h in range(2):
                hap = [[rng.randrange(alleles[c][i]) + 1 for i in range(len(genome.positions[c]))]
                       for c in range(len(genome.positions))]
                carrier = 1 if p is persons[0] and h == 0 else 0
                if linked:
                    hap[disease[0]].insert(disease[1], carrier)
                else:
                    hap.append([carrier])
                p.haps.append(hap)
        else:
            p.haps = [gamete(rng, p.father, layout), gamete(rng, p.mother, layout)]
    return disease


def phenotypes(rng, p, disease, linked, genome):
    """The affection status and per marker the allele pair (0 0 untyped)."""
    c, i = disease
    carrier = p.haps[0][c][i] + p.haps[1][c][i] > 0
    status = 2 if rng.random() < (PENETRANCE if carrier else PHENOCOPY) else 1
    genotypes = []
    for k in range(len(genome.positions)):
        for m in range(len(genome.positions[k])):
            at = m + 1 if linked and k == c and m >= i else m
            pair = (p.haps[0][k][at], p.haps[1][k][at])
            genotypes.append((0, 0) if rng.random() < MISSING else pair)
    return status, genotypes


def allele_counts(rng, genome, snp, many):
    counts = [[2 if snp else rng.randint(8, 12) for _ in chrom] for chrom in genome.positions]
    # Markers of 30 alleles away from the trait's chromosome, whose records
    # go through a locus library that holds at most 20 alleles a locus.
    spots = [(c, m) for c in range(len(counts)) if c != TRAIT_CHROMOSOME - 1 for m in range(len(counts[c]))]
    for c, m in rng.sample(spots, min(many, len(spots))) if not snp else []:
        counts[c][m] = 30
    return counts


def linkage_dat(genome, counts):
    n = 1 + sum(len(c) for c in counts)
    text = '%d 0 0 5\n0 0.0 0.0 0\n%s\n' % (n, ' '.join(str(i + 1) for i in range(n)))
    text += '1 2 << TRAIT\n0.999 0.001\n1\n%g %g %g\n' % (PHENOCOPY, PENETRANCE, PENETRANCE)
    for c, chrom in enumerate(counts):
        for m, a in enumerate(chrom):
            text += '3 %d << %s\n%s\n' % (a, genome.names[c][m], ' '.join(['%.8f' % (1.0 / a)] * a))
    return text + '0 0\n%s\n1 0.1 0.4\n' % ' '.join(['0.1'] * (n - 1))


def record(family, p, status, entries):
    parents = (p.father.ident, p.mother.ident) if p.father else ('', '')
    line = '%-8s%-4s%s%-54s%s%-4s%-4s' % (family, p.ident, '2' if p.breaker else ' ', '', p.sex, *parents)
    line += 'AFF %-8d' % status
    for name, (a, b) in entries:
        line += '%-4s%-8s' % (name, (CODES[a - 1] + CODES[b - 1]) if a else '')
    return line.rstrip() + '\n'


def library(genome, counts):
    c = TRAIT_CHROMOSOME - 1
    text = 'AFF  dominant trait\n0.999\n0.001\n%g %g %g\n\n' % (PHENOCOPY, PENETRANCE, PENETRANCE)
    for m, a in enumerate(counts[c]):
        text += '%s marker of chromosome %d\n' % (short_name(c, m), c + 1)
        text += ''.join('%.6f %s\n' % (1.0 / a, CODES[k]) for k in range(a)) + '\n'
    return text + 'END\n'


def short_name(c, m):
    """Record entries name a locus in 4 columns."""
    return 'M%03d' % (m + 1)


def write_map(folder, genome, records_too):
    with open(os.path.join(folder, 'study.map'), 'w') as out:
        for c, chrom in enumerate(genome.positions):
            for m, cm in enumerate(chrom):
                out.write('%d %s %.3f %d\n' % (c + 1, genome.names[c][m], cm, int(cm * 1e6) + 1))
    if records_too:
        c = TRAIT_CHROMOSOME - 1
        with open(os.path.join(folder, 'chrom.map'), 'w') as out:
            for m, cm in enumerate(genome.positions[c]):
                out.write('%d %s %.3f %d\n' % (c + 1, short_name(c, m), cm, int(cm * 1e6) + 1))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('folder')
    p.add_argument('--snp', action='store_true')
    p.add_argument('--families', type=int, default=500)
    p.add_argument('--persons', type=int, default=9300)
    p.add_argument('--markers', type=int, default=400)
    p.add_argument('--chromosomes', type=int, default=22)
    p.add_argument('--large', type=int, default=5)
    p.add_argument('--large-size', type=int, default=250)
    p.add_argument('--many-alleles', type=int, default=10)
    p.add_argument('--seed', type=int, default=1)
    p.add_argument('--type-all', action='store_true', help='type the large pedigrees at the markers of 30 alleles too')
    a = p.parse_args()
    if a.chromosomes < TRAIT_CHROMOSOME or a.markers < a.chromosomes or a.large > a.families:
        raise SystemExit('genome_study.py: need 2 chromosomes or more, a marker on each and no more large '
                         'pedigrees than families')
    if not a.snp and a.markers // a.chromosomes > 19:
        raise SystemExit('genome_study.py: records hold 19 markers beside the trait: use at most 19 markers '
                         'per chromosome')
    rng = random.Random(a.seed)
    genome = Genome(a.markers, a.chromosomes)
    counts = allele_counts(rng, genome, a.snp, a.many_alleles)
    os.makedirs(a.folder, exist_ok=True)
    write_map(a.folder, genome, not a.snp)
    linked_families = round(a.families * LINKED_SHARE)
    trait_c = TRAIT_CHROMOSOME - 1
    snp_words = [[rng.sample('ACGT', 2) for _ in chrom] for chrom in genome.positions]
    flat = [a for chrom in counts for a in chrom]
    many = [i for i, n in enumerate(flat) if n > 25]
    total = 0
    with open(os.path.join(a.folder, 'study.ped'), 'w') as ped, \
            open(os.devnull if a.snp else os.path.join(a.folder, 'chrom.txt'), 'w') as records:
        for f, size in enumerate(sizes(a.families, a.persons, a.large, a.large_size)):
            linked = f < linked_families
            looped = f < a.large and not a.snp
            persons = pedigree(rng, size, looped)
            disease = drop(rng, persons, genome.layout(linked), counts, linked, genome)
            word = 'F%04d' % (f + 1)
            # The LINKAGE and PLINK forms have no breaker column: there the
            # cousin who marries in is written as a founder, so no loop is left.
            for q in persons:
                status, genotypes = phenotypes(rng, q, disease, linked, genome)
                if len(persons) > LARGE_WITH_MANY and not a.type_all:
                    for i in many:
                        genotypes[i] = (0, 0)
                total += 1
                parents = [q.father.ident, q.mother.ident] if q.father and not q.cousin else ['0', '0']
                sex = '1' if q.sex == 'M' else '2'
                if a.snp:
                    words = [w for c, chrom in enumerate(genome.positions) for w in snp_words[c]]
                    alleles = ' '.join('%s %s' % ((words[i][x - 1], words[i][y - 1]) if x else ('0', '0'))
                                       for i, (x, y) in enumerate(genotypes))
                else:
                    alleles = ' '.join('%d %d' % g for g in genotypes)
                ped.write(' '.join([word, q.ident] + parents + [sex, str(status), alleles]) + '\n')
                if not a.snp:
                    first = sum(len(c) for c in genome.positions[:trait_c])
                    chrom = genotypes[first:first + len(genome.positions[trait_c])]
                    records.write(record(word, q, status, [(short_name(trait_c, m), g) for m, g in enumerate(chrom)]))
    if not a.snp:
        with open(os.path.join(a.folder, 'study.dat'), 'w') as out:
            out.write(linkage_dat(genome, counts))
        with open(os.path.join(a.folder, 'chrom.dat'), 'w') as out:
            out.write(library(genome, counts))
    print('%d families, %d persons, %d markers on %d chromosomes' % (a.families, total, a.markers, a.chromosomes))


if __name__ == '__main__':
    main()
