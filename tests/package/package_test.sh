#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root with dpkg -x
# and runs the programs from there.
set -euo pipefail
build=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb --info "$deb" >/dev/null
dpkg -x "$deb" "$work/root"
for program in pedtable locimport hetlod linkprep; do
  [ -x "$work/root/usr/bin/$program" ] || { echo "missing /usr/bin/$program in the package"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libplplot plplot-driver-cairo librsvg2 libcairo2; do
  grep -q "$dependency" <<<"$depends" || { echo "the package does not depend on $dependency: $depends"; exit 1; }
done
printf '0.1 0.2\nA 1.5 0.5\n' >"$work/lods.txt"
"$work/root/usr/bin/hetlod" --plot "$work/lods.png" "$work/lods.txt" </dev/null >/dev/null
[ -s "$work/lods.png" ] || { echo "the packaged hetlod drew no plot"; exit 1; }
"$work/root/usr/bin/pedtable" --version </dev/null
"$work/root/usr/bin/linkprep" --version </dev/null
# The packaged linkprep renders its drawings with the libraries it depends on.
(cd "$work" && exec "$work/root/usr/bin/linkprep" -q --no-script -l "$examples/linkprep-loci.dat" -o fam \
    --draw fam.png "$examples/families.txt" AFF D1S1 </dev/null 2>/dev/null)
[ -s "$work/fam-BAKER.png" ] || { echo "the packaged linkprep drew no pedigree"; exit 1; }
for page in man1/pedtable.1 man1/locimport.1 man1/hetlod.1 man1/linkprep.1 man5/locuslib.5; do
  [ -f "$work/root/usr/share/man/$page" ] || { echo "missing manual page $page"; exit 1; }
done
echo "package ok"
