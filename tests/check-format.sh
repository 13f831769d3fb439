#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it
# with the tree's .clang-format, and shows where.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "check-format: $format not found; install the Debian package clang-format" >&2; exit 1; }
# The tracked sources; without git (a tree from an archive), every source
# outside the build folders.
sources() {
  if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h'
  else
    find . \( -path './build*' -o -path './.git' -o -path './examples-out' \) -prune -o \
      \( -name '*.cpp' -o -name '*.h' \) -type f -print0
  fi
}
sources | xargs -0 -r "$format" --style=file --dry-run -Werror
