#!/usr/bin/python3
"""Prints the records of a dBASE table as a plain text table."""

import sys

import dbfread


def main(path):
    table = dbfread.DBF(path)
    names = table.field_names
    rows = [[str(v).strip() for v in r.values()] for r in table]
    widths = [max([len(n)] + [len(r[i]) for r in rows]) for i, n in enumerate(names)]
    line = lambda cells: '  '.join(c.ljust(w) for c, w in zip(cells, widths)).rstrip()
    print(line(names))
    print(line(['-' * w for w in widths]))
    for r in rows:
        print(line(r))
    print(f'({len(rows)} records)')


if __name__ == '__main__':
    main(sys.argv[1])
