#!/usr/bin/python3
"""linkprep --draw as users meet it: the bundled families and 200 generated
ones drawn and checked by check_drawings.py; families with loops drawn the
same with and without the loop-breaker marks; PNG and PDF files of the
same drawings; --draw-family.

drawings_test.py LINKPREP EXAMPLES
"""
import os
import re
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
linkprep, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
library = os.path.join(examples, 'linkprep-loci.dat')
failures = []


def run(folder, records, draw, loci, *extra):
    command = [linkprep, '-l', library, '-o', 'out', '--no-script', '--draw', draw, *extra, records, *loci]
    done = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          start_new_session=True, timeout=120)
    if done.returncode != 0:
        failures.append('%s exited with %d: %s' % (' '.join(command), done.returncode, done.stderr))
    return done


def check(folder, records, stem):
    done = subprocess.run([sys.executable, os.path.join(here, 'check_drawings.py'), records, stem], cwd=folder,
                          capture_output=True, text=True)
    if done.returncode != 0:
        failures.append('check of %s:\n%s' % (records, done.stdout))


def unmarked(records, to):
    with open(records, encoding='latin-1') as f, open(to, 'w', encoding='latin-1') as out:
        for line in f:
            if len(line) > 12 and line[12] in '2345678':
                line = line[:12] + ' ' + line[13:]
            elif len(line) > 12 and line[12] == '9':
                line = line[:12] + '1' + line[13:]
            out.write(line)


def without_marks(svg):
    return svg.replace(' data-loop-breaker="yes"', '')


def same_with_and_without_marks(folder, records, loci, families, *extra):
    plain = os.path.join(folder, 'unmarked.txt')
    unmarked(records, plain)
    os.mkdir(os.path.join(folder, 'plain'))
    run(os.path.join(folder, 'plain'), plain, 'p.svg', loci, *extra)
    check(os.path.join(folder, 'plain'), plain, 'p')
    for word in families:
        a = open(os.path.join(folder, 'd-%s.svg' % word)).read()
        b = open(os.path.join(folder, 'plain', 'p-%s.svg' % word)).read()
        if without_marks(a) != without_marks(b):
            failures.append('%s: %s is drawn otherwise without the loop-breaker marks' % (records, word))


def words_of(records):
    words = []
    for line in open(records, encoding='latin-1'):
        if line.strip() and line[:8].split()[0] not in words:
            words.append(line[:8].split()[0])
    return words


def bundled(folder):
    records = os.path.join(examples, 'families.txt')
    loci = ['AFF', 'D1S1']
    run(folder, records, 'd.svg', loci, '--draw-markers', 'D1S1,D1S2')
    check(folder, records, 'd')
    same_with_and_without_marks(folder, records, loci, ['BAKER'], '--draw-markers', 'D1S1,D1S2')
    run(folder, records, 'd.png', loci)
    for word in words_of(records):
        with open(os.path.join(folder, 'd-%s.png' % word), 'rb') as f:
            if f.read(8) != b'\x89PNG\r\n\x1a\n':
                failures.append('d-%s.png is not a PNG file' % word)
    run(folder, records, 'd.pdf', loci)
    pdf = open(os.path.join(folder, 'd.pdf'), 'rb').read()
    pages = len(re.findall(rb'/Type\s*/Page[^s]', pdf))
    if not pdf.startswith(b'%PDF') or pages != 3:
        failures.append('d.pdf holds %d pages, not one per family' % pages)


def generated(folder):
    records = os.path.join(folder, 'generated.txt')
    subprocess.run([sys.executable, os.path.join(here, 'make_families.py'), '200', records], check=True)
    run(folder, records, 'd.svg', ['AFF', 'D1S1'])
    check(folder, records, 'd')
    same_with_and_without_marks(folder, records, ['AFF', 'D1S1'], words_of(records))


def chosen_families(folder):
    records = os.path.join(examples, 'families.txt')
    run(folder, records, 'c.svg', ['AFF', 'D1S1'], '--draw-family', 'CLARK', '--draw-family', 'ANDERSEN')
    drawn = sorted(f for f in os.listdir(folder) if f.endswith('.svg'))
    if drawn != ['c-ANDERSEN.svg', 'c-CLARK.svg']:
        failures.append('--draw-family CLARK --draw-family ANDERSEN drew %s' % drawn)


def record(word, code, sex, father='', mother='', aff='1'):
    return '%-8s%-4s %-48s%-6s%s%-4s%-4s%-4s%-8s%-4s%-8s\n' % (word, code, '', '', sex, father, mother, 'AFF', aff,
                                                             'D1S1', '12')


def a_family_too_wide(folder):
    """A family too wide for a PNG is named; the others are drawn, the run's
    files are written, and the exit code says that not all went well."""
    records = os.path.join(folder, 'wide.txt')
    with open(records, 'w') as out:
        for word in ('A', 'WIDE', 'C'):
            out.write(record(word, '1', 'M') + record(word, '2', 'F'))
            for k in range(900 if word == 'WIDE' else 1):
                out.write(record(word, str(k + 3), 'MF'[k % 2], '1', '2', '2'))
    done = subprocess.run([linkprep, '-l', library, '-o', 'out', '--no-script', '--draw', 'w.png', records, 'AFF',
                           'D1S1'], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          start_new_session=True, timeout=120)
    if done.returncode != 4 or 'linkprep: family WIDE cannot be drawn: it is too large for a PNG' not in done.stderr:
        failures.append('a family too wide for a PNG: exit %d, %s' % (done.returncode, done.stderr))
    present = sorted(f for f in os.listdir(folder) if not f.endswith('.txt'))
    if present != ['out.FAM', 'out.PAR', 'out.PPD', 'w-A.png', 'w-C.png']:
        failures.append('a family too wide for a PNG left %s' % present)
    if 'w-A.png w-C.png' not in done.stdout:
        failures.append('the summary does not name the drawings: %s' % done.stdout)
    # A PDF page takes it, scaled down to the 200 inches that readers show.
    run(folder, records, 'w.pdf', ['AFF', 'D1S1'])
    boxes = re.findall(rb'/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)', open(os.path.join(folder, 'w.pdf'), 'rb').read())
    if len(boxes) != 3 or max(float(v) for box in boxes for v in box) > 14400:
        failures.append('the pages of w.pdf are %s' % boxes)


for case in (bundled, generated, chosen_families, a_family_too_wide):
    with tempfile.TemporaryDirectory() as folder:
        case(folder)
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
