#!/usr/bin/python3
"""Checks the plot files of hetlod as other programs read them: the SVG
parses as XML and holds the axis labels as text, rsvg-convert rasterises it
and both panels are drawn; the PNG has its signature and the size asked for;
the PDF has one page per run. A plot that cannot be written leaves no file
behind and no report either.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

failures = []


def check(name, ok, detail=''):
    if not ok:
        failures.append(name)
        print(f'FAILED {name}: {detail}')


def hetlod(binary, scratch, *args):
    return subprocess.run([binary, *args], cwd=scratch, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                          start_new_session=True, timeout=120)


def png_pixels(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    at, idat = 8, b''
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        rows.append([tuple(line[x * step:x * step + 3]) if step == 3 or line[x * step + 3] else
                     (255, 255, 255) for x in range(width)])
    return width, height, rows


def panels_drawn(name, png):
    """The lod panel holds the two coloured curves; the surface is shaded."""
    width, height, rows = png_pixels(png)

    def box(x0, x1, y0, y1):
        return [rows[y][x] for y in range(int(y0 * height), int(y1 * height))
                for x in range(int(x0 * width), int(x1 * width))]
    # Inside the frames of the panels: 0.09-0.46 and 0.58-0.86 across,
    # 0.30-0.84 up the page.
    lods = box(0.10, 0.45, 0.17, 0.69)
    surface = box(0.59, 0.85, 0.17, 0.69)
    blue = sum(1 for r, g, b in lods if b > 150 and r < 80)
    red = sum(1 for r, g, b in lods if r > 150 and g < 90 and b < 90)
    shaded = sum(1 for p in surface if p != (255, 255, 255))
    check(f'{name}: the lod panel holds the total lod curve', blue > 50, blue)
    check(f'{name}: the lod panel holds the HLOD curve', red > 50, red)
    check(f'{name}: the surface is shaded', shaded > 0.95 * len(surface), (shaded, len(surface)))
    check(f'{name}: the surface has several shades', len(set(surface)) > 8, len(set(surface)))


def svg_texts(path):
    root = ET.parse(path).getroot()
    return [''.join(e.itertext()).strip() for e in root.iter('{http://www.w3.org/2000/svg}text')]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--bin', required=True)
    parser.add_argument('--examples', required=True)
    args = parser.parse_args()
    binary = os.path.abspath(args.bin)
    lods = os.path.join(os.path.abspath(args.examples), 'hetlod-lods.txt')
    with tempfile.TemporaryDirectory(prefix='hetlod-plot-') as scratch:
        def path(name):
            return os.path.join(scratch, name)

        done = hetlod(binary, scratch, '--support', '3', '--plot', 'page.svg', lods)
        check('svg: exit 0, nothing on standard error', done.returncode == 0 and not done.stderr,
              done.stderr)
        texts = svg_texts(path('page.svg'))
        for label in ('θ', 'α', 'lod', 'ln L', 'Lod scores against θ', lods):
            check(f'svg: holds the label {label!r}', label in texts, texts)
        raster = subprocess.run(['rsvg-convert', '-w', '1200', '-h', '600', path('page.svg')],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        check('svg: rsvg-convert rasterises it', raster.returncode == 0, raster.stderr)
        if raster.returncode == 0:
            panels_drawn('svg', raster.stdout)

        done = hetlod(binary, scratch, '--plot-size', '640x320', '--plot', 'page.png', lods)
        check('png: exit 0', done.returncode == 0 and not done.stderr, done.stderr)
        png = open(path('page.png'), 'rb').read()
        check('png: the signature', png[:8] == b'\x89PNG\r\n\x1a\n', png[:8])
        check('png: the size asked for', struct.unpack('>II', png[16:24]) == (640, 320),
              struct.unpack('>II', png[16:24]))
        panels_drawn('png', png)

        # Two runs: one PDF of two pages; SVG pages in numbered files.
        done = hetlod(binary, scratch, '--plot', 'two.pdf', lods, lods)
        pdf = open(path('two.pdf'), 'rb').read()
        check('pdf: exit 0 and a PDF', done.returncode == 0 and pdf.startswith(b'%PDF-'), done.stderr)
        pages = pdf.count(b'/Type /Page\n') + pdf.count(b'/Type /Page ') + pdf.count(b'/Type /Page>')
        check('pdf: one page per run', pages == 2, pages)
        done = hetlod(binary, scratch, '--plot', 'two.svg', lods, lods)
        check('svg of two runs: two numbered files', done.returncode == 0
              and all(os.path.exists(path(f'two-{k}.svg')) for k in (1, 2))
              and not os.path.exists(path('two.svg')), sorted(os.listdir(scratch)))
        for k in (1, 2):
            if os.path.exists(path(f'two-{k}.svg')):
                check(f'svg page {k} parses', 'θ' in svg_texts(path(f'two-{k}.svg')))

        # A LINKMAP run (its moving locus in brackets) is drawn against the
        # fraction within the interval; its maximum at the interval's end is
        # marked whole, and 5,000 families' ln L more than 20 below the
        # maximum is one grey, named under the surface.
        rows = ['run\tloci\tfamily\tpedigree\ttheta\tlod']
        for f in range(1, 5001):
            for t in (0, 0.25, 0.5, 0.75, 1):
                rows.append(f'1\tM1 [AFF] M2\tF{f}\t{f}\t{t}\t{(0.05 - 0.2 * (t - 1) ** 2) if f % 2 else 0}')
        with open(path('linkmap.tsv'), 'w') as f:
            f.write('\n'.join(rows) + '\n')
        done = hetlod(binary, scratch, '--report', 'linkmap.txt', '--plot', 'linkmap.svg', 'linkmap.tsv')
        texts = svg_texts(path('linkmap.svg')) if done.returncode == 0 else []
        for label in ('fraction within the interval', 'Lod scores within the interval',
                      'grey: ln L more than 20 below the maximum'):
            check(f'linkmap svg: holds the label {label!r}', label in texts, (done.stderr, texts))
        check('linkmap svg: no θ axis', 'θ' not in texts, texts)

        # A plot that cannot be written: no report, no stray file, exit 3.
        with open(path('old-report.txt'), 'w') as f:
            f.write('an older report\n')
        before = sorted(os.listdir(scratch))
        done = hetlod(binary, scratch, '--report', 'old-report.txt', '--plot', 'no/such/page.png', lods)
        check('unwritable plot: exit 3', done.returncode == 3, done.returncode)
        check('unwritable plot: the message', done.stderr.startswith(b'hetlod: cannot write no/such/page.png: '),
              done.stderr)
        check('unwritable plot: nothing written, the old report kept',
              sorted(os.listdir(scratch)) == before
              and open(path('old-report.txt')).read() == 'an older report\n', sorted(os.listdir(scratch)))
    print(f'{len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
