#!/usr/bin/env bash
# Configuring on a machine that lacks a package: a plain build needs neither
# googletest nor google-benchmark, and a missing package that a build needs
# stops the configuration with a message that names it.
#   configure_test.sh SOURCE-DIR
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
n=0
# expect EXIT TEXT -- CMAKE-ARGUMENTS...: TEXT must appear in the output ("" for none).
expect() {
  local want=$1 text=$2; shift 3
  n=$((n + 1))
  local out rc
  out=$(cmake -S "$source" -B "$work/$n" "$@" 2>&1); rc=$?
  if [ "$want" = 0 ] && [ $rc != 0 ] || [ "$want" != 0 ] && [ $rc = 0 ]; then
    echo "cmake $*: exit $rc, expected $([ "$want" = 0 ] && echo 0 || echo 'a failure')"; echo "$out" | tail -n 5; status=1
  elif [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
    echo "cmake $*: no \"$text\" in:"; echo "$out" | tail -n 5; status=1
  fi
}
no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
no_benchmark=-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
expect 0 "" -- $no_gtest $no_benchmark
expect 1 "libgtest-dev" -- $no_gtest -DLINKAGE_TESTS=ON
expect 1 "libbenchmark-dev" -- $no_benchmark -DLINKAGE_BENCHMARKS=ON
expect 1 "libncurses-dev" -- -DCMAKE_DISABLE_FIND_PACKAGE_Curses=ON
exit $status
