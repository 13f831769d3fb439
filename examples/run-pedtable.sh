#!/usr/bin/env bash
# Converts the bundled pedigree files into dBASE tables with pedtable and
# shows the records written.
#   run-pedtable.sh PEDTABLE   (the program, or the folder that holds it)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
pedtable="${1:?usage: run-pedtable.sh PATH-TO-PEDTABLE}"
[ -d "$pedtable" ] && pedtable="$pedtable/pedtable"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

echo "== pedtable family.ped FAMILY /B3"
echo "   (pre-pointer layout; locus 3 is binary-coded and becomes an allele pair)"
"$pedtable" "$here/family.ped" "$out/FAMILY" /B3
/usr/bin/python3 "$here/show_table.py" "$out/FAMILY.DBF"
echo
echo "== pedtable family.ppd POINTER"
echo "   (pointer layout, CR LF line ends)"
"$pedtable" "$here/family.ppd" "$out/POINTER"
/usr/bin/python3 "$here/show_table.py" "$out/POINTER.DBF"
