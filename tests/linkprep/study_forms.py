#!/usr/bin/python3
"""The PLINK set PREFIX.ped/.map written out again, independently of linkprep:

study_forms.py PREFIX linkage OUT      OUT.ped (LINKAGE, before pointers) and
                                       OUT.dat, founder frequencies counted here
study_forms.py PREFIX hand MARKER DIR  DIR/datafile.dat and DIR/pedfile.dat
                                       (pointers) with the trait and MARKER
study_forms.py PREFIX counts MARKER    the marker's founder allele counts
study_forms.py PREFIX records N OUT    fixed-column records OUT.txt of the
                                       first N markers, named M01, M02, ...,
                                       their library OUT.dat and a map OUT.map
                                       that lists them in reverse
Alleles are numbered in the order of their letters.
"""
import sys

prefix, what = sys.argv[1], sys.argv[2]
names = [line.split()[1] for line in open(prefix + ".map")]
rows = [line.split() for line in open(prefix + ".ped") if line.strip()]


def alleles_of(m):
    return sorted({w for r in rows for w in r[6 + 2 * m:8 + 2 * m] if w != "0"})


def numbers(r, m, order):
    return [order.index(w) + 1 if w != "0" else 0 for w in r[6 + 2 * m:8 + 2 * m]]


def frequencies(m):
    order = alleles_of(m)
    counts = [0] * len(order)
    for r in rows:
        if r[2] == "0" and r[3] == "0":
            for a in numbers(r, m, order):
                if a:
                    counts[a - 1] += 1
    return order, counts


def locus_block(m):
    order, counts = frequencies(m)
    total = sum(counts)
    return ("3 %d << %s\n" % (len(order), names[m]) +
            " ".join("%.8f" % (c / total) for c in counts) + "\n")


def trait_block():
    return "1 2 << TRAIT\n0.999 0.001\n1\n0 1 1\n"


def header(n):
    return "%d 0 0 5\n0 0.0 0.0 0\n%s\n" % (n, " ".join(str(i + 1) for i in range(n)))


def trailer():
    return "0 0\n" + "0.0\n" + "1 0.1 0.4\n"


if what == "linkage":
    out = sys.argv[3]
    with open(out + ".dat", "w") as f:
        f.write(header(len(names) + 1) + trait_block() + "".join(locus_block(m) for m in range(len(names))) +
                "0 0\n" + " ".join(["0.1"] * len(names)) + "\n1 0.1 0.45\n")
    with open(out + ".ped", "w") as f:
        orders = [alleles_of(m) for m in range(len(names))]
        for r in rows:
            cols = r[:5] + [r[5]]
            for m in range(len(names)):
                cols += [str(a) for a in numbers(r, m, orders[m])]
            f.write(" ".join(cols) + "\n")
elif what == "hand":
    m = names.index(sys.argv[3])
    folder = sys.argv[4]
    order = alleles_of(m)
    with open(folder + "/datafile.dat", "w") as f:
        f.write(header(2) + trait_block() + locus_block(m) + trailer())
    families = []
    for r in rows:
        if r[0] not in families:
            families.append(r[0])
    with open(folder + "/pedfile.dat", "w") as f:
        for r in rows:
            fam = [x for x in rows if x[0] == r[0]]
            ids = [x[1] for x in fam]
            kids = [x[1] for x in fam if x[2] != "0"]
            first = kids[0] if r[2] == "0" and kids else "0"
            nxt = kids[kids.index(r[1]) + 1] if r[1] in kids and kids.index(r[1]) + 1 < len(kids) else "0"
            sib = nxt if r[2] != "0" else "0"
            proband = "1" if r[1] == ids[0] else "0"
            cols = [str(families.index(r[0]) + 1), r[1], r[2], r[3], first, sib, sib, r[4], proband, r[5]]
            cols += [str(a) for a in numbers(r, m, order)]
            f.write(" ".join(cols) + "\n")
elif what == "records":
    n, out = int(sys.argv[3]), sys.argv[4]
    orders = [alleles_of(m) for m in range(n)]
    with open(out + ".txt", "w") as f:
        for r in rows:
            line = "%-8s%-4s%1s%-48s%-6s%1s%-4s%-4s" % (r[0], r[1], "", "", "", "MF"[int(r[4]) - 1] if r[4] in "12" else " ",
                                                     "" if r[2] == "0" else r[2], "" if r[3] == "0" else r[3])
            line += "%-4s%-8s" % ("AFF", r[5])
            for m in range(n):
                line += "%-4s%-8s" % ("M%02d" % (m + 1), "".join(str(a) for a in numbers(r, m, orders[m])))
            f.write(line + "\n")
    with open(out + ".dat", "w") as f:
        f.write("AFF  trait\n0.999\n0.001\n0 1 1\n\n")
        for m in range(n):
            order, counts = frequencies(m)
            f.write("M%02d  marker %s\n" % (m + 1, names[m]))
            for k, c in enumerate(counts):
                f.write("%.8f %d\n" % (c / sum(counts), k + 1))
            f.write("\n")
    maps = [line.split() for line in open(prefix + ".map")]
    with open(out + ".map", "w") as f:
        for m in reversed(range(n)):
            f.write("%s M%02d %s %s\n" % (maps[m][0], m + 1, maps[m][2], maps[m][3]))
elif what == "counts":
    order, counts = frequencies(names.index(sys.argv[3]))
    print(" ".join("%s:%d" % (w, c) for w, c in zip(order, counts)))
