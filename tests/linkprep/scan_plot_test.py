#!/usr/bin/python3
"""linkprep --run --scan-plot with Debian's fastlink, the figure read as
other programs read it. A two-point scan of the example PLINK study (two
chromosomes, on its map): the SVG parses, names both chromosomes and the
markers, has the dashed lines at lod 3 and 1.9 and the peak's mark over the
marker of the highest HLOD in BASE.scan.tsv; its PNG is not blank. A
multipoint scan of a simulated chromosome (the trait at marker 6 of 12, 10
cM apart): curves, every marker named, the peak's mark at the position of
the highest HLOD in BASE.scan.tsv. Records without a map: the markers in
run order under their names. A run that stops before the analysis leaves
the earlier figure as it was. Skips (77) without fastlink.

scan_plot_test.py --bin LINKPREP --examples EXAMPLES --fixtures FIXTURES/linkprep/scan
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'hetlod'))
import scan_plot_test as figure  # noqa: E402
from plot_files_test import png_pixels  # noqa: E402

check = figure.check
SVG = figure.SVG
LOD_COLOUR, HLOD_COLOUR, ZERO_COLOUR, LEVEL_COLOUR = '#005AC8', '#D21E1E', '#969696', '#5A5A5A'


def linkprep(binary, folder, *args):
    return subprocess.run([binary, *args], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, start_new_session=True, timeout=240)


def table(path):
    lines = open(path).read().splitlines()
    header = lines[0].split('\t')
    return [dict(zip(header, line.split('\t'))) for line in lines[1:]]


def best_hlod(rows):
    """The row of the highest HLOD, the first of equal ones."""
    scored = [r for r in rows if r['hlod'] != 'NA']
    return max(scored, key=lambda r: float(r['hlod']))


def peak_words(row):
    """The start of the figure's line on the peak: the HLOD of the table's row and its alpha."""
    return f'peak HLOD {float(row["hlod"]):.2f} (α {float(row["alpha"]):.2f}) at '


def check_levels(name, root):
    """The dashed lines stand at 3 and 1.9 on the lod axis of the zero line."""
    zero = figure.horizontal_lines(root, ZERO_COLOUR)
    dashed = sorted({y for y in figure.horizontal_lines(root, LEVEL_COLOUR) if zero and y > zero[0]})
    check(f'{name}: a zero line and dashed lines at two levels', len(set(zero)) == 1 and len(dashed) == 2,
          (zero, dashed))
    if len(set(zero)) == 1 and len(dashed) == 2:
        ratio = (dashed[1] - zero[0]) / (dashed[0] - zero[0])
        check(f'{name}: the dashed lines at lod 3 and 1.9', abs(ratio - 3 / 1.9) < 0.01, ratio)


def peak_marks(texts):
    """The x of the peak's mark over the scores: the highest mark (the SVG's
    y grows upwards), above the legend's and those where a curve leaves the
    frame."""
    marks = sorted(((y, x) for t, x, y in texts if t == '▼'), reverse=True)
    return [x for _, x in marks[:1]] if len(marks) >= 2 else []


def check_png(name, path):
    width, height, rows = png_pixels(open(path, 'rb').read())
    pixels = [p for row in rows for p in row]
    inked = sum(1 for p in pixels if p != (255, 255, 255))
    blue = sum(1 for r, g, b in pixels if b > 150 and r < 80)
    red = sum(1 for r, g, b in pixels if r > 150 and g < 90 and b < 90)
    check(f'{name}: not blank, the lod and the HLOD drawn', inked > 0.02 * len(pixels) and blue > 50 and red > 50,
          (inked, blue, red))


def two_point_on_map(binary, folder, examples):
    for leaf in ('study.ped', 'study.map'):
        shutil.copy(os.path.join(examples, leaf), folder)
    done = linkprep(binary, folder, '--plink', 'study', '--model', '0.001,0,1,1', '--run', '--two-point', '-o',
                    'st', '--scan-plot', 'st.svg')
    check('two-point: exit 0', done.returncode == 0, done.stderr[-2000:])
    if done.returncode != 0:
        return
    check('two-point: the summary names the figure', b'\nScan plot: st.svg\n' in done.stdout, done.stdout[-300:])
    rows = table(os.path.join(folder, 'st.scan.tsv'))
    root = ET.parse(os.path.join(folder, 'st.svg')).getroot()
    texts = figure.texts_of(root)
    words = [t for t, _, _ in texts]
    markers = {r['loci'].split()[-1]: r['chromosome'] for r in rows}
    for label in ('chromosome 1', 'chromosome 2', 'position (cM)', 'lod score', '3', '1.9'):
        check(f'two-point: holds {label!r}', label in words, words)
    # Names where they fit: the first of each chromosome, and most of the others.
    named = [m for m in markers if m in words]
    check('two-point: the markers named', {'snp1_01', 'snp2_01'} <= set(named) and len(named) >= len(markers) / 2,
          (named, len(markers)))
    check_levels('two-point', root)
    best = best_hlod(rows)
    marker = best['loci'].split()[-1]
    at = [x for t, x, _ in texts if t == marker]
    peak = peak_marks(texts)
    check('two-point: the peak mark over the marker of the highest HLOD',
          len(peak) == 1 and len(at) == 1 and abs(peak[0] - at[0]) < 1.0, (marker, peak, at))
    line = [t for t in words if t.startswith('peak HLOD')]
    where = peak_words(best) + f'chr {best["chromosome"]}, {float(best["position"]):.1f} cM; 1-lod interval '
    check('two-point: the peak named', len(line) == 1 and where in line[0], (line, where))
    check('two-point: drawn as points, not curves',
          not any(e.get('stroke') in (LOD_COLOUR, HLOD_COLOUR) and len(e.get('points').split()) > 20
                  for e in root.iter(SVG + 'polyline')))

    done = linkprep(binary, folder, '--plink', 'study', '--model', '0.001,0,1,1', '--run', '--two-point', '-o',
                    'png', '--scan-plot', 'st.png')
    check('two-point png: exit 0', done.returncode == 0, done.stderr[-2000:])
    if done.returncode == 0:
        check_png('two-point png', os.path.join(folder, 'st.png'))


def multipoint(binary, folder, simulate):
    loci = subprocess.run(['/usr/bin/python3', simulate, folder], stdout=subprocess.PIPE, check=True,
                          timeout=120).stdout.decode().split()
    done = linkprep(binary, folder, '-l', 'scan.dat', '-o', 'mp', '--run', '--multipoint', '--map', 'scan.map',
                    '--scan-plot', 'mp.svg', 'scan.txt', *loci)
    check('multipoint: exit 0', done.returncode == 0, done.stderr[-2000:])
    if done.returncode != 0:
        return
    check('multipoint: the summary names the figure', b'\nScan plot: mp.svg\n' in done.stdout, done.stdout[-300:])
    root = ET.parse(os.path.join(folder, 'mp.svg')).getroot()
    texts = figure.texts_of(root)
    words = [t for t, _, _ in texts]
    for label in ['chromosome 1', 'position (cM)'] + loci[1:]:
        check(f'multipoint: holds {label!r}', label in words, words)
    check_levels('multipoint', root)
    curves = [e for e in root.iter(SVG + 'polyline') if e.get('stroke') in (LOD_COLOUR, HLOD_COLOUR)
              and len(e.get('points').split()) > 20]
    check('multipoint: the HLOD drawn as a curve through the positions', len(curves) >= 1, len(curves))
    best = best_hlod(table(os.path.join(folder, 'mp.scan.tsv')))
    position = float(best['position'])
    # The map's scale from the position labels under the frame.
    zero = figure.horizontal_lines(root, ZERO_COLOUR)
    labels = {t: x for t, x, y in texts if t in ('0', '20') and zero and y < zero[0] - 5}
    peak = peak_marks(texts)
    if len(labels) == 2 and len(peak) == 1:
        x_at = labels['0'] + (labels['20'] - labels['0']) * position / 20
        check('multipoint: the peak mark at the highest HLOD', abs(peak[0] - x_at) < 1.0, (peak, x_at, position))
    else:
        check('multipoint: position labels and one peak mark', False, (labels, peak))
    check('multipoint: the peak within 5 cM of marker 6', abs(position - 50) <= 5, position)
    line = [t for t in words if t.startswith('peak HLOD')]
    check('multipoint: the peak named',
          len(line) == 1 and line[0].startswith(peak_words(best) + f'chr 1, {position:.1f} cM; '), line)

    done = linkprep(binary, folder, '-q', '-l', 'scan.dat', '-o', 'mp', '--run', '--multipoint', '--map',
                    'scan.map', '--scan-plot', 'mp.png', 'scan.txt', *loci)
    check('multipoint png: exit 0', done.returncode == 0, done.stderr[-2000:])
    if done.returncode == 0:
        check_png('multipoint png', os.path.join(folder, 'mp.png'))

    # Without a map: the markers in run order, each named under its point.
    done = linkprep(binary, folder, '-q', '-l', 'scan.dat', '-o', 'tp', '--run', '--two-point', '--scan-plot',
                    'tp.svg', 'scan.txt', *loci)
    check('marker order: exit 0', done.returncode == 0, done.stderr[-2000:])
    if done.returncode == 0:
        words = [t for t, _, _ in figure.texts_of(ET.parse(os.path.join(folder, 'tp.svg')).getroot())]
        check('marker order: every marker named', all(m in words for m in loci[1:]), words)
        check('marker order: no map axis', 'position (cM)' not in words, words)
        best = best_hlod(table(os.path.join(folder, 'tp.scan.tsv')))
        line = [t for t in words if t.startswith('peak HLOD')]
        check('marker order: the peak at its marker',
              line == [peak_words(best) + best['loci'].split()[-1]], (line, best))


def refused_run_keeps_figure(binary, folder, fixtures):
    """Mendelian errors stop the run before any program: the figure drawn
    with --wipe-inconsistent stays as it was."""
    for leaf in ('inconsistent.txt', 'loci.dat'):
        shutil.copy(os.path.join(fixtures, leaf), folder)
    with open(os.path.join(folder, 'd1.map'), 'w') as f:
        f.write('1\tD1S1\t0\t0\n1\tD1S2\t10\t0\n1\tD1S3\t20\t0\n')
    args = ['-q', '-l', 'loci.dat', '-o', 'bad', '--run', '--multipoint', '--map', 'd1.map', '--scan-plot',
            'bad.svg', 'inconsistent.txt', 'AFF', 'D1S1', 'D1S2', 'D1S3']
    done = linkprep(binary, folder, '--wipe-inconsistent', *args)
    check('wiped: exit 0 and a figure', done.returncode == 0 and os.path.exists(os.path.join(folder, 'bad.svg')),
          done.stderr[-2000:])
    if done.returncode != 0:
        return
    before = open(os.path.join(folder, 'bad.svg'), 'rb').read()
    done = linkprep(binary, folder, *args)
    check('refused: exit 2, the figure as it was', done.returncode == 2 and
          open(os.path.join(folder, 'bad.svg'), 'rb').read() == before, done.stderr[-2000:])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--bin', required=True)
    parser.add_argument('--examples', required=True)
    parser.add_argument('--fixtures', required=True)
    args = parser.parse_args()
    if not all(shutil.which(p) for p in ('unknown', 'mlink', 'linkmap')):
        print('fastlink is not installed: skipped')
        return 77
    binary = os.path.abspath(args.bin)
    with tempfile.TemporaryDirectory(prefix='linkprep-scan-plot-') as scratch:
        cases = [('study', two_point_on_map, os.path.abspath(args.examples)),
                 ('simulated', multipoint, os.path.join(HERE, 'simulate_scan.py')),
                 ('inconsistent', refused_run_keeps_figure, os.path.abspath(args.fixtures))]
        for name, test, source in cases:
            folder = os.path.join(scratch, name)
            os.mkdir(folder)
            test(binary, folder, source)
    print(f'{len(figure.failures)} failures')
    return 1 if figure.failures else 0


if __name__ == '__main__':
    sys.exit(main())
