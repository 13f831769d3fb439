#!/usr/bin/python3
"""pedtable fills templates that other programs made at test time.

  templates_test.py PEDTABLE

Each template is made as a user would: by python3-dbf (dBASE III, and
dBASE III with a memo field), GDAL's ogr2ogr (from a CSV file) and
shapelib's dbfcreate, all with a lower-case ".dbf" and with a numeric
column that pedtable leaves blank. pedtable fills it through the name
"fam" and the result is read back with dbfread and python3-dbf. A maker
that is not installed is skipped with a note.
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile

PEDTABLE = os.path.abspath(sys.argv[1])
PERSONS = '1 1 0 0 1  12  0101\n1 2 0 0 2  34  1100\n1 3 1 2 1  14  0110\n'
EXPECTED = [
    ['001001', '', '', 'M', '12', '24'],
    ['001002', '', '', 'F', '34', '12'],
    ['001003', '001001', '001002', 'M', '14', '23'],
]
COLUMNS = ['ID', 'FATHER', 'MOTHER', 'SEX', 'PHE0', 'PHE1']


def by_python_dbf(memo):
    def make():
        import dbf
        spec = 'ID C(10); FATHER C(10); MOTHER C(10); SEX C(1); PHE0 C(8); PHE1 C(2); AGE N(3,0)'
        t = dbf.Table('fam.dbf', spec + ('; NOTE M' if memo else ''), dbf_type='db3')
        t.open(dbf.READ_WRITE)
        t.append(('OLD', 'OLD', 'OLD', 'F', 'old', 'ol', 7) + (('a memo',) if memo else ()))
        t.close()
    return make


def by_ogr2ogr():
    with open('template.csv', 'w', newline='') as f:
        w = csv.writer(f)
        w.writerow(COLUMNS + ['AGE'])
        w.writerow(['OLD', 'OLD', 'OLD', 'F', 'old', 'ol', '7'])
    with open('template.csvt', 'w') as f:
        f.write('String(10),String(10),String(10),String(1),String(8),String(2),Integer(3)\n')
    subprocess.run(['ogr2ogr', '-f', 'ESRI Shapefile', 'fam.dbf', 'template.csv'], check=True)


def by_dbfcreate():
    subprocess.run(['dbfcreate', 'fam.dbf', '-s', 'ID', '10', '-s', 'FATHER', '10', '-s', 'MOTHER', '10',
                    '-s', 'SEX', '1', '-s', 'PHE0', '8', '-s', 'PHE1', '2', '-n', 'AGE', '3', '0'], check=True)


def python_dbf_importable():
    return subprocess.run(['/usr/bin/python3', '-c', 'import dbf'], capture_output=True).returncode == 0


MAKERS = [
    ('python3-dbf dBASE III', by_python_dbf(False), python_dbf_importable),
    ('python3-dbf dBASE III with memo', by_python_dbf(True), python_dbf_importable),
    ('ogr2ogr', by_ogr2ogr, lambda: shutil.which('ogr2ogr') is not None),
    ('dbfcreate', by_dbfcreate, lambda: shutil.which('dbfcreate') is not None),
]


def read_dbfread():
    import dbfread
    return [[(r[c] or '').strip() for c in COLUMNS] for r in dbfread.DBF('fam.dbf', char_decode_errors='strict')]


def read_python_dbf():
    import dbf
    t = dbf.Table('fam.dbf')
    t.open(dbf.READ_ONLY)
    try:
        return [[str(r[c.lower()]).strip() for c in COLUMNS] for r in t]
    finally:
        t.close()


def main():
    failures = 0
    for title, make, available in MAKERS:
        if not available():
            print(f'SKIP {title}: not installed')
            continue
        work = tempfile.mkdtemp(prefix='pedtable-template-')
        old = os.getcwd()
        try:
            os.chdir(work)
            make()
            with open('fam.ped', 'w') as f:
                f.write(PERSONS)
            r = subprocess.run([PEDTABLE, 'fam.ped', 'fam', '/B2'], stdin=subprocess.DEVNULL,
                               capture_output=True, start_new_session=True, timeout=30)
            problems = []
            if r.returncode != 0 or r.stderr:
                problems.append(f'exit {r.returncode}, stderr {r.stderr!r}')
            if os.path.exists('fam.DBF'):
                problems.append('a new fam.DBF beside the template')
            for reader in (read_dbfread, read_python_dbf):
                try:
                    rows = reader()
                    if rows != EXPECTED:
                        problems.append(f'{reader.__name__}: {rows}')
                except Exception as e:
                    problems.append(f'{reader.__name__}: {type(e).__name__}: {e}')
            print(('FAIL ' if problems else 'ok   ') + title)
            for p in problems:
                print('    ' + p)
            failures += bool(problems)
        finally:
            os.chdir(old)
            shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
