#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: once as built for
# use (warnings are errors), once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make libgtest-dev libbenchmark-dev libncurses-dev
          fastlink python3-dbfread python3-dbf gdal-bin
          clang libclang-rt-14-dev tmux groff dpkg-dev time
          libplplot-dev plplot-driver-cairo librsvg2-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$jobs")
}

echo "== build and test"
run_suite build -DLINKAGE_TESTS=ON -DLINKAGE_BENCHMARKS=ON
echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-sanitize -DLINKAGE_SANITIZE=ON -DLINKAGE_TESTS=ON -DLINKAGE_BENCHMARKS=OFF
if [ -x tests/fuzz/run-fuzzers.sh ]; then
  echo "== fuzz every reader for a bounded time"
  tests/fuzz/run-fuzzers.sh
fi
echo "== all tests passed"
