#!/usr/bin/env bash
# Builds the programs in build-examples/ and runs them on the bundled
# examples/, each in a scratch folder of its own.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
ensure_packages "${examples_packages[@]}"

build=build-examples
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
# pedtable first, the main job; then the rest of the examples.
for step in examples/run-pedtable.sh examples/run-locimport.sh examples/run-linkprep.sh examples/run-linkprep-study.sh; do
  "$step" "$PWD/$build/bin"
done
