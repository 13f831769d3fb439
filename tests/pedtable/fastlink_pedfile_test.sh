#!/bin/sh
# Converts the example pedigree of Debian's fastlink package (pointer layout)
# and reads the table back with dbfread.   fastlink_pedfile_test.sh PEDTABLE
set -eu
pedfile=/usr/share/doc/fastlink/examples/pedfile.dat
[ -r "$pedfile" ] || { echo "missing $pedfile: install the fastlink package"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$pedfile" "$work/"
cd "$work"
"$1" pedfile.dat pedfile /P
/usr/bin/python3 - <<'PY'
import dbfread
lines = [l.split() for l in open('pedfile.dat') if l.strip()]
rows = list(dbfread.DBF('pedfile.DBF'))
assert len(rows) == len(lines) == 31, len(rows)
for line, row in zip(lines, rows):
    ped, per, fa, mo = (int(x) for x in line[:4])
    assert row['ID'] == '%03d%03d' % (ped, per), row
    assert row['FATHER'] == ('%03d%03d' % (ped, fa) if fa else ''), row
    assert row['MOTHER'] == ('%03d%03d' % (ped, mo) if mo else ''), row
    assert row['SEX'] == ('M' if line[7] == '1' else 'F'), row
print(rows[2])
PY
