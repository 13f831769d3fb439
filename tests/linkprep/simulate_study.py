#!/usr/bin/python3
"""A simulated linkage study as a raw PLINK text set: nuclear families with a
dominant, fully penetrant disease whose locus sits at one marker, 60 SNPs on
two chromosomes 5 cM apart, recombination after Haldane's map function.

simulate_study.py OUT_PREFIX [SEED]   writes OUT_PREFIX.ped and OUT_PREFIX.map
"""
import math
import random
import sys

prefix = sys.argv[1]
rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 7)
chromosomes = [1, 2]
per_chromosome = 30
spacing = 5.0
disease_marker = 12  # on chromosome 1, from 0
bases = "ACGT"

markers = []
for c in chromosomes:
    for k in range(per_chromosome):
        markers.append((c, "snp%d_%02d" % (c, k + 1), spacing * (k + 1), 1000000 * (k + 1)))
pairs = [tuple(rng.sample(bases, 2)) for _ in markers]


def haplotype():
    return [pairs[m][rng.random() < 0.5] for m in range(len(markers))]


def theta(d):
    return 0.5 * (1 - math.exp(-2 * d / 100.0))


def gamete(person):
    """One haplotype passed on, and which of the parent's haplotypes the
    disease position came from."""
    out, at_disease = [], None
    for c in chromosomes:
        idx = [m for m in range(len(markers)) if markers[m][0] == c]
        strand = rng.random() < 0.5
        for n, m in enumerate(idx):
            if n > 0 and rng.random() < theta(markers[m][2] - markers[idx[n - 1]][2]):
                strand = not strand
            out.append(person["haps"][strand][m])
            if c == 1 and n == disease_marker:
                at_disease = strand
    return out, at_disease


lines = []
for f in range(1, 13):
    fam = "F%02d" % f
    affected_parent = rng.choice(["1", "2"])
    parents = {}
    for pid, sex in (("1", "1"), ("2", "2")):
        carrier = pid == affected_parent
        parents[pid] = {"haps": [haplotype(), haplotype()], "disease": [carrier, False]}
        lines.append([fam, pid, "0", "0", sex, "2" if carrier else "1", parents[pid]["haps"]])
    for k in range(5):
        hf, sf = gamete(parents["1"])
        hm, sm = gamete(parents["2"])
        ill = parents["1"]["disease"][sf] or parents["2"]["disease"][sm]
        lines.append([fam, str(3 + k), "1", "2", rng.choice("12"), "2" if ill else "1", [hf, hm]])

with open(prefix + ".ped", "w") as out:
    for fam, pid, fa, mo, sex, aff, haps in lines:
        alleles = []
        for m in range(len(markers)):
            alleles += [haps[0][m], haps[1][m]]
        out.write(" ".join([fam, pid, fa, mo, sex, aff] + alleles) + "\n")
with open(prefix + ".map", "w") as out:
    for c, name, cm, bp in markers:
        out.write("%d\t%s\t%g\t%d\n" % (c, name, cm, bp))
