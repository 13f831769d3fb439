#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it
# with the tree's .clang-format, and shows where.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "check-format: $format not found; install the Debian package clang-format" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' | xargs -0 -r "$format" --style=file --dry-run -Werror
