#!/usr/bin/python3
"""Reads a dBASE table with an independent reader and compares its records.

  table_check.py READER TABLE FIELDS [ROW...] [--built COUNT]

READER is dbfread, dbf (python3-dbf) or ogrinfo (GDAL). FIELDS is the comma-
separated list of field names, each ROW the comma-separated values of one
record, blanks at the ends ignored. With --built, the header must also be one
this library built today: version 3, today's date, reserved bytes spaces but
byte 29 (0), the record count COUNT, and the file ending right after the last
record.
"""

import datetime
import struct
import subprocess
import sys


def read_dbfread(path):
    import dbfread
    table = dbfread.DBF(path, char_decode_errors='strict')
    return list(table.field_names), [[(v or '').strip() for v in r.values()] for r in table]


def read_dbf(path):
    import dbf
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    try:
        names = [n.upper() for n in table.field_names]
        rows = [[str(v).strip() for v in r] for r in table]
    finally:
        table.close()
    return names, rows


def read_ogrinfo(path):
    out = subprocess.run(['ogrinfo', '-ro', '-al', '-q', path], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    names, rows, row = [], [], None
    for line in out.splitlines():
        if line.startswith('OGRFeature('):
            row = []
            rows.append(row)
        elif row is not None and ' (String) = ' in line:
            name, _, value = line.strip().partition(' (String) = ')
            if len(rows) == 1:
                names.append(name)
            row.append('' if value == '(null)' else value.strip())
    return names, rows


def check_built(path, count):
    with open(path, 'rb') as f:
        data = f.read()
    version, y, m, d, n, hl, rl = struct.unpack('<BBBBIHH', data[:12])
    today = datetime.date.today()
    problems = []
    if version != 3:
        problems.append(f'version {version}')
    if (y + 1900, m, d) != (today.year, today.month, today.day):
        problems.append(f'date {y + 1900}-{m}-{d}')
    if n != count:
        problems.append(f'record count {n}, expected {count}')
    reserved = data[12:32]
    if reserved != b' ' * 17 + b'\0' + b' ' * 2:
        problems.append(f'reserved bytes {reserved!r}')
    if data[hl - 1] != 0x0D:
        problems.append('no terminator before the first record')
    if len(data) != hl + count * rl:
        problems.append(f'file of {len(data)} bytes, expected {hl + count * rl}')
    return problems


def main(argv):
    built = None
    if '--built' in argv:
        i = argv.index('--built')
        built = int(argv[i + 1])
        del argv[i:i + 2]
    reader, path, fields, *rows = argv[1:]
    names, got = {'dbfread': read_dbfread, 'dbf': read_dbf, 'ogrinfo': read_ogrinfo}[reader](path)
    expected = [[v.strip() for v in r.split(',')] for r in rows]
    problems = []
    if names != fields.split(','):
        problems.append(f'fields {names}, expected {fields.split(",")}')
    if got != expected:
        problems.append(f'records {got}\n  expected {expected}')
    if built is not None:
        problems += check_built(path, built)
    for p in problems:
        print(f'{reader}: {p}')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
