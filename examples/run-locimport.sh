#!/usr/bin/env bash
# Imports the loci of examples/linkage-data.dat into a fresh locus library.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bin/locimport" "$here/linkage-data.dat" "$out/LOCUSDAT.DAT"
echo "-- locimport linkage-data.dat LOCUSDAT.DAT"
tr -d '\r' < "$out/LOCUSDAT.DAT"
