#!/usr/bin/env bash
# Every manual page renders without a warning and has the sections a reader
# looks for: NAME and SYNOPSIS, and for a program its EXIT STATUS.
set -euo pipefail
status=0
for page in "$1"/*.[1-8]; do
  warnings=$(groff -ww -z -man "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"; status=1
  fi
  sections=(NAME SYNOPSIS)
  case "$page" in *.1) sections+=("EXIT STATUS") ;; esac
  for section in "${sections[@]}"; do
    grep -qE "^\.SH \"?$section\"?\$" "$page" || { echo "$page: no $section section"; status=1; }
  done
  MANWIDTH=80 man -l "$page" >/dev/null 2>&1 || { echo "$page: man -l fails"; status=1; }
done
exit $status
