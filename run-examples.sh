#!/usr/bin/env bash
# Builds the programs and runs them on the bundled examples/.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINKAGE_TESTS=OFF -DLINKAGE_BENCHMARKS=OFF >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
for step in examples/run-*.sh; do
  [ -x "$step" ] || continue
  "$step" "$PWD/build/bin"
done
