#!/usr/bin/env bash
# Builds the programs and runs them on the bundled examples/.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINKAGE_TESTS=OFF -DLINKAGE_BENCHMARKS=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
# pedtable first, the main job; then the rest of the examples.
for step in examples/run-pedtable.sh examples/run-locimport.sh examples/run-linkprep.sh; do
  "$step" "$PWD/build/bin"
done
