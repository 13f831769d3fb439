#!/usr/bin/python3
"""Checks hetlod's scan figure as other programs read it. A two-point scan
of two chromosomes with the trait at one marker of chromosome 1 in 60 % of
the families: the SVG parses, holds each chromosome's label and every
marker's name, the dashed lines stand at lod 3 and 1.9 on the lod axis, and
the peak's mark stands over the trait's marker; the PNG holds both curves'
colours. A location-score scan is drawn as curves; without map positions
the markers stand in order under their names; runs with and without map
positions together are refused.
"""

import argparse
import math
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plot_files_test import png_pixels  # noqa: E402

failures = []
SVG = '{http://www.w3.org/2000/svg}'
THETAS = [0, 0.01, 0.05, 0.1, 0.2, 0.3, 0.4]
TRAIT_CHROMOSOME, TRAIT_AT = '1', 30.0


def check(name, ok, detail=''):
    if not ok:
        failures.append(name)
        print(f'FAILED {name}: {detail}')


def hetlod(binary, scratch, *args):
    return subprocess.run([binary, *args], cwd=scratch, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                          start_new_session=True, timeout=120)


def haldane(cm):
    return 0.5 * (1 - math.exp(-2 * cm / 100))


def family_lod(theta, meioses, recombinants):
    theta = min(max(theta, 1e-4), 0.5)
    return (recombinants * math.log10(2 * theta)
            + (meioses - recombinants) * math.log10(2 * (1 - theta)))


def two_point_table(path, mapped=True):
    """Six markers 10 cM apart on chromosomes 1 and 2, 30 families."""
    rng = random.Random(7)
    families = [(f, rng.random() < 0.6, rng.randint(4, 10)) for f in range(1, 31)]
    rows = ['run\tloci\tfamily\tpedigree\ttheta\tlod' + ('\tchromosome\tposition' if mapped else '')]
    run = 0
    for chromosome in ('1', '2'):
        for m in range(6):
            run += 1
            position = 10.0 * m
            for family, linked, meioses in families:
                near = linked and chromosome == TRAIT_CHROMOSOME
                theta = haldane(abs(position - TRAIT_AT)) if near else 0.5
                recombinants = sum(rng.random() < theta for _ in range(meioses))
                for t in THETAS:
                    row = f'{run}\tAFF D{chromosome}S{100 + m}\tF{family}\t{family}\t{t}\t' \
                          f'{family_lod(t, meioses, recombinants):.6f}'
                    rows.append(row + (f'\t{chromosome}\t{position:g}' if mapped else ''))
    with open(path, 'w') as f:
        f.write('\n'.join(rows) + '\n')


def location_table(path):
    """One run of location scores along chromosome 3, peaking at 24 cM."""
    rows = ['run\tloci\tfamily\tpedigree\ttheta\tlod\tchromosome\tposition']
    for family in range(1, 6):
        for step in range(26):
            x = 2.0 * step
            lod = 1.2 - 0.002 * (x - 24) ** 2 if family < 5 else -0.2
            rows.append(f'M\tM1 [AFF] M2\tF{family}\t{family}\t{x:g}\t{lod:.6f}\t3\t{x:g}')
    with open(path, 'w') as f:
        f.write('\n'.join(rows) + '\n')


def texts_of(root):
    """(text, x, y) of every text element, in the page's pixels."""
    found = []
    for e in root.iter(SVG + 'text'):
        matrix = [float(v) for v in e.get('transform')[len('matrix('):-1].split()]
        found.append((''.join(e.itertext()).strip(), matrix[4], matrix[5]))
    return found


def horizontal_lines(root, colour):
    """The y of every horizontal polyline stroked in `colour`."""
    levels = []
    for e in root.iter(SVG + 'polyline'):
        if e.get('stroke') != colour:
            continue
        points = [tuple(map(float, p.split(','))) for p in e.get('points').split()]
        if len(points) == 2 and abs(points[0][1] - points[1][1]) < 1e-6:
            levels.append(round(points[0][1], 1))
    return levels


def check_mapped_svg(path):
    root = ET.parse(path).getroot()
    texts = texts_of(root)
    words = [t for t, _, _ in texts]
    for label in ['chromosome 1', 'chromosome 2', 'position (cM)', 'lod score', 'lod 3', '1.9 (suggestive)',
                  '3', '1.9'] + [f'D{c}S{100 + m}' for c in '12' for m in range(6)]:
        check(f'scan svg: holds {label!r}', label in words, words)
    # The lines: dashed (in pieces) at two levels above the solid zero line,
    # as far above it as 3 and 1.9 are on one lod axis.
    zero = horizontal_lines(root, '#969696')
    check('scan svg: a zero line', len(set(zero)) == 1, zero)
    # The legend's samples stand below the frame, so below the zero line.
    dashed = sorted({y for y in horizontal_lines(root, '#5A5A5A') if zero and y > zero[0]})
    check('scan svg: dashed lines at two levels', len(dashed) == 2, dashed)
    if len(set(zero)) == 1 and len(dashed) == 2:
        ratio = (dashed[1] - zero[0]) / (dashed[0] - zero[0])
        check('scan svg: the dashed lines at lod 3 and 1.9', abs(ratio - 3 / 1.9) < 0.01, ratio)
    # The peak's mark over the trait's marker, on the map's own scale.
    peak = [(x, y) for t, x, y in texts if t == '▼']
    marker = [x for t, x, _ in texts if t == 'D1S103']
    # The position labels of chromosome 1: under the frame, the leftmost.
    labels = {t: x for t, x, y in sorted(texts, key=lambda e: -e[1])
              if t in ('0', '20') and zero and y < zero[0] - 5}
    check('scan svg: one peak mark in the frame and one in the legend', len(peak) == 2, peak)
    if len(peak) == 2 and marker and len(labels) == 2:
        x_at = labels['0'] + (labels['20'] - labels['0']) * TRAIT_AT / 20
        check('scan svg: the peak mark at 30 cM', abs(peak[0][0] - x_at) < 1.0 and
              abs(peak[0][0] - marker[0]) < 1.0, (peak, x_at, marker))
    line = [t for t in words if t.startswith('peak HLOD')]
    check('scan svg: the peak named with its interval',
          len(line) == 1 and ' at chr 1, 30.0 cM; 1-lod interval ' in line[0], line)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--bin', required=True)
    args = parser.parse_args()
    binary = os.path.abspath(args.bin)
    with tempfile.TemporaryDirectory(prefix='hetlod-scan-') as scratch:
        def path(name):
            return os.path.join(scratch, name)

        two_point_table(path('scan.tsv'))
        done = hetlod(binary, scratch, '--report', 'report.txt', '--tsv', 'results.tsv',
                      '--scan-plot', 'scan.svg', 'scan.tsv')
        check('svg: exit 0, nothing on standard error', done.returncode == 0 and not done.stderr, done.stderr)
        if done.returncode == 0:
            check_mapped_svg(path('scan.svg'))
            rows = [line.split('\t') for line in open(path('results.tsv')).read().splitlines()]
            check('tsv: chromosome and position kept', rows[0][-2:] == ['chromosome', 'position']
                  and [r[-2:] for r in rows[1:3]] == [['1', '0'], ['1', '10']], rows[:3])

        done = hetlod(binary, scratch, '--report', 'report.txt', '--plot-size', '900x450',
                      '--scan-plot', 'scan.png', 'scan.tsv')
        check('png: exit 0', done.returncode == 0 and not done.stderr, done.stderr)
        if done.returncode == 0:
            width, height, rows = png_pixels(open(path('scan.png'), 'rb').read())
            pixels = [p for row in rows for p in row]
            check('png: the size asked for', (width, height) == (900, 450), (width, height))
            inked = sum(1 for p in pixels if p != (255, 255, 255))
            blue = sum(1 for r, g, b in pixels if b > 150 and r < 80)
            red = sum(1 for r, g, b in pixels if r > 150 and g < 90 and b < 90)
            check('png: not blank', inked > 0.02 * len(pixels), inked)
            check('png: the lod and the HLOD drawn', blue > 50 and red > 50, (blue, red))

        # Location scores: one curve along chromosome 3, peaking at 24 cM.
        location_table(path('location.tsv'))
        done = hetlod(binary, scratch, '--report', 'report.txt', '--scan-plot', 'location.svg', 'location.tsv')
        check('location scores: exit 0', done.returncode == 0 and not done.stderr, done.stderr)
        if done.returncode == 0:
            root = ET.parse(path('location.svg')).getroot()
            words = [t for t, _, _ in texts_of(root)]
            line = [t for t in words if t.startswith('peak HLOD')]
            check('location scores: the peak at 24 cM', len(line) == 1 and 'at chr 3, 24.0 cM' in line[0], line)
            long_lines = [e for e in root.iter(SVG + 'polyline') if e.get('stroke') in ('#005AC8', '#D21E1E')
                          and len(e.get('points').split()) > 20]
            check('location scores: drawn as curves', len(long_lines) == 2, len(long_lines))

        # Without map positions: the markers in order, under their names.
        two_point_table(path('plain.tsv'), mapped=False)
        done = hetlod(binary, scratch, '--report', 'report.txt', '--scan-plot', 'plain.svg', 'plain.tsv')
        check('marker order: exit 0', done.returncode == 0 and not done.stderr, done.stderr)
        if done.returncode == 0:
            words = [t for t, _, _ in texts_of(ET.parse(path('plain.svg')).getroot())]
            check('marker order: every marker named',
                  all(f'D{c}S{100 + m}' in words for c in '12' for m in range(6)), words)
            check('marker order: no map axis', 'position (cM)' not in words, words)
            line = [t for t in words if t.startswith('peak HLOD')]
            check('marker order: the peak at its marker', len(line) == 1 and line[0].endswith(' at D1S103'), line)

        # Runs with and without positions: refused, nothing written.
        done = hetlod(binary, scratch, '--report', 'mixed.txt', '--scan-plot', 'mixed.svg', 'scan.tsv',
                      'plain.tsv')
        check('mixed: exit 3 and the message', done.returncode == 3 and done.stderr.startswith(
            b'hetlod: the scan plot needs map positions for every run or for none: run "1" has them'),
            done.stderr)
        check('mixed: nothing written', not os.path.exists(path('mixed.txt'))
              and not os.path.exists(path('mixed.svg')), os.listdir(scratch))
    print(f'{len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
