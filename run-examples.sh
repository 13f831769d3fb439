#!/usr/bin/env bash
# Builds the programs in build-examples/ and runs them on the bundled
# examples/, each in a scratch folder of its own.
set -euo pipefail
cd "$(dirname "$0")"
# JOBS=N builds with N jobs, as on a shared machine; all cores otherwise.
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "run-examples.sh: JOBS must be a whole number of jobs above 0, not '$jobs'" >&2
  exit 2
fi
. scripts/packages.sh
ensure_packages "${examples_packages[@]}"

build=build-examples
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
# pedtable first, the main job; then the rest of the examples.
for step in examples/run-pedtable.sh examples/run-locimport.sh examples/run-linkprep.sh examples/run-linkprep-study.sh; do
  "$step" "$PWD/$build/bin"
done
