#!/usr/bin/python3
"""A genome scan from a PLINK text set: linkprep --plink --run --two-point
over MARKERS SNPs (6000 by default) in nuclear families, timed, with the
peak memory of linkprep itself (its maximum resident set, from wait4).

  linkprep_study_bench.py LINKPREP [--markers N] [--families N] [--jobs N]

The genotypes are dropped from random founder haplotypes with no
recombination model, so they are Mendelian and unknown accepts them.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time


def write_set(prefix, markers, families, rng):
    with open(prefix + ".map", "w") as out:
        for m in range(markers):
            out.write("%d snp%d %g %d\n" % (1 + m * 22 // markers, m + 1, 0.1 * m, 1000 * (m + 1)))
    with open(prefix + ".ped", "w") as out:
        for f in range(families):
            parents = [[[rng.choice("AC") for _ in range(markers)] for _ in range(2)] for _ in range(2)]
            for i, p in enumerate(parents):
                out.write(" ".join(["F%d" % f, str(i + 1), "0", "0", str(i + 1), rng.choice("12")] +
                                   [a for m in range(markers) for a in (p[0][m], p[1][m])]) + "\n")
            for k in range(5):
                h = [rng.choice(parents[0]), rng.choice(parents[1])]
                out.write(" ".join(["F%d" % f, str(3 + k), "1", "2", rng.choice("12"), rng.choice("12")] +
                                   [a for m in range(markers) for a in (h[0][m], h[1][m])]) + "\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("linkprep")
    ap.add_argument("--markers", type=int, default=6000)
    ap.add_argument("--families", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = ap.parse_args()
    rng = random.Random(11)
    with tempfile.TemporaryDirectory() as d:
        prefix = os.path.join(d, "set")
        write_set(prefix, args.markers, args.families, rng)
        start = time.monotonic()
        proc = subprocess.Popen([os.path.abspath(args.linkprep), "--plink", prefix, "--model", "0.01,0.05,0.9,0.9",
                                 "--run", "--two-point", "--jobs", str(args.jobs), "-q", "-o", "scan"],
                                cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.monotonic() - start
        rows = sum(1 for _ in open(os.path.join(d, "scan.lods.tsv"))) - 1 if status == 0 else 0
        print("%d markers, %d families, --jobs %d: %.1f s, %.1f ms per run, peak %d MiB, %d rows, status %d"
              % (args.markers, args.families, args.jobs, seconds, 1000 * seconds / args.markers,
                 usage.ru_maxrss // 1024, rows, os.waitstatus_to_exitcode(status)))
        return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
