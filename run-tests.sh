#!/usr/bin/env bash
# Checks the sources' format, builds everything with warnings as errors and
# runs the whole test suite
# twice: once as built for use (in build/), once under AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-sanitize/); then pedtable's threaded
# conversion under ThreadSanitizer (in build-tsan/). Benchmarks are built, not
# run. run-examples.sh builds in a folder of its own.
set -euo pipefail
cd "$(dirname "$0")"

. scripts/packages.sh
ensure_packages "${test_packages[@]}"

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINKAGE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$jobs")
}

echo "== the sources match .clang-format"
tests/check-format.sh
echo "== build and test"
run_suite build -DLINKAGE_TESTS=ON -DLINKAGE_BENCHMARKS=ON
echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-sanitize -DLINKAGE_SANITIZE=ON -DLINKAGE_TESTS=ON -DLINKAGE_BENCHMARKS=OFF
echo "== pedtable on threads against the one pass, under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINKAGE_WERROR=ON -DLINKAGE_TSAN=ON -DLINKAGE_TESTS=ON \
  -DLINKAGE_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target pedtable fail_read_shim
(cd build-tsan && ctest --output-on-failure --timeout 600 -R '^pedtable\.threads_match_one_pass$')
if [ -x tests/fuzz/run-fuzzers.sh ]; then
  echo "== fuzz every reader for a bounded time"
  tests/fuzz/run-fuzzers.sh
fi
echo "== all tests passed"
