#!/usr/bin/python3
"""A simulated genome scan for linkprep's multipoint tests: nuclear families
typed at markers along one chromosome, with a dominant trait that lies at
one marker in a share of the families and is unlinked in the others.

simulate_scan.py FOLDER [--families N] [--markers M] [--spacing CM]
                 [--trait-at K] [--linked SHARE] [--alleles A] [--seed S]
                 [--untyped K]
writes FOLDER/scan.txt (fixed-column records), FOLDER/scan.dat (the locus
library) and FOLDER/scan.map (PLINK .map layout), and prints the names of
the loci in analysis order: AFF, then the markers."""
import argparse
import math
import os
import random

CODES = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def record(family, person, sex, father, mother, entries):
    line = f"{family:<8}{person:<4} " + " " * 48 + " " * 6 + sex + f"{father:<4}{mother:<4}"
    for name, phenotype in entries:
        line += f"{name:<4}{phenotype:<8}"
    return line


def main():
    a = argparse.ArgumentParser()
    a.add_argument("folder")
    a.add_argument("--families", type=int, default=60)
    a.add_argument("--markers", type=int, default=12)
    a.add_argument("--spacing", type=float, default=10.0)
    a.add_argument("--trait-at", type=int, default=6)
    a.add_argument("--linked", type=float, default=0.6)
    a.add_argument("--alleles", type=int, default=6)
    a.add_argument("--children", type=int, default=5)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--untyped", type=int, default=0, help="a marker (from 1) that nobody is typed at")
    o = a.parse_args()
    rng = random.Random(o.seed)
    names = [f"M{m + 1:02d}" for m in range(o.markers)]
    theta = 0.5 * (1 - math.exp(-2 * o.spacing / 100))
    trait = o.trait_at - 1
    lines = []
    linked_families = round(o.families * o.linked)
    for f in range(o.families):
        family = f"F{f + 1:03d}"
        linked = f < linked_families
        haplotypes = [[[rng.randrange(o.alleles) for _ in names] for _ in range(2)] for _ in range(2)]
        carrier = rng.randrange(2)  # the parent with the disease allele, on haplotype 0
        persons = []
        status = [0, 0]
        status[carrier] = 1
        kids = []
        for c in range(o.children):
            child = []
            child_status = 0
            for parent in range(2):
                h = rng.randrange(2)
                gamete = []
                for m in range(o.markers):
                    if m > 0 and rng.random() < theta:
                        h = 1 - h
                    gamete.append(haplotypes[parent][h][m])
                    if m == trait and parent == carrier:
                        inherited = h == 0 if linked else rng.random() < 0.5
                        child_status = 1 if inherited else 0
                child.append(gamete)
            kids.append((child, child_status))

        def affection(carries):
            return "2" if rng.random() < (0.95 if carries else 0.001) else "1"

        def entries(two, carries):
            out = [("AFF", affection(carries))]
            for m, name in enumerate(names):
                typed = m + 1 != o.untyped
                out.append((name, CODES[two[0][m]] + CODES[two[1][m]] if typed else ""))
            return out

        persons.append(record(family, "1", "M", "", "", entries(haplotypes[0], status[0])))
        persons.append(record(family, "2", "F", "", "", entries(haplotypes[1], status[1])))
        for c, (child, carries) in enumerate(kids):
            sex = "M" if rng.random() < 0.5 else "F"
            persons.append(record(family, str(c + 3), sex, "1", "2", entries(child, carries)))
        lines.extend(persons)
        lines.append("")
    with open(os.path.join(o.folder, "scan.txt"), "w") as out:
        out.write("\n".join(lines))
    with open(os.path.join(o.folder, "scan.dat"), "w") as out:
        out.write("AFF  dominant trait, 95 % penetrant\n0.999\n0.001\n0.001 0.95 0.95\n\n")
        for name in names:
            out.write(f"{name:<4} marker with {o.alleles} alleles\n")
            for k in range(o.alleles):
                out.write(f"{1 / o.alleles:.6f} {CODES[k]}\n")
            out.write("\n")
        out.write("END\n")
    with open(os.path.join(o.folder, "scan.map"), "w") as out:
        for m, name in enumerate(names):
            out.write(f"1 {name} {m * o.spacing:g} {1000000 * (m + 1)}\n")
    print(" ".join(["AFF"] + names))


main()
