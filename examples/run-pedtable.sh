#!/usr/bin/env bash
# Converts the bundled pedigree files into dBASE tables with pedtable and
# shows the records written.
#   run-pedtable.sh PEDTABLE   (the program, or the folder that holds it)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
pedtable="${1:?usage: run-pedtable.sh PATH-TO-PEDTABLE}"
[ -d "$pedtable" ] && pedtable="$pedtable/pedtable"
pedtable="$(cd "$(dirname "$pedtable")" && pwd)/$(basename "$pedtable")"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# pedtable takes every argument that begins with "/" for a switch, so the
# files are named relative to the folder it runs in.
cp "$here/family.ped" "$here/family.ppd" "$out/"
cd "$out"

echo "== pedtable family.ped FAMILY /B3"
echo "   (pre-pointer layout. PHE0: affection, 1 unaffected, 2 affected; PHE1: marker
   alleles; PHE2: a binary-coded marker, 0110 written as the allele pair 23)"
"$pedtable" family.ped FAMILY /B3
/usr/bin/python3 "$here/show_table.py" FAMILY.DBF
echo
echo "== pedtable family.ppd POINTER"
echo "   (pointer layout, CR LF line ends)"
"$pedtable" family.ppd POINTER
/usr/bin/python3 "$here/show_table.py" POINTER.DBF
