#!/usr/bin/env bash
# Every manual page renders without a warning and has the sections a reader
# looks for: NAME and SYNOPSIS, and for a program its EXIT STATUS. All pages
# share one header form, with the same date and the project's version.
#   man_pages_test.sh MAN-DIR VERSION
set -euo pipefail
version=$2
status=0
dates=()
for page in "$1"/*.[1-8]; do
  name=$(basename "$page"); section=${name##*.}; name=${name%.*}
  header=$(head -n 1 "$page")
  pattern='^\.TH '"${name^^} $section"' "([A-Z][a-z]+ [0-9]{4})" "linkage-tools '"${version//./\\.}"'" "[A-Z][A-Za-z ]+"$'
  if [[ $header =~ $pattern ]]; then
    dates+=("${BASH_REMATCH[1]}")
  else
    echo "$page: header $header, expected .TH ${name^^} $section \"MONTH YEAR\" \"linkage-tools $version\" \"MANUAL\""; status=1
  fi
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
if [ "$(printf '%s\n' "${dates[@]}" | sort -u | wc -l)" -gt 1 ]; then
  echo "the pages give different dates: $(printf '%s\n' "${dates[@]}" | sort -u | paste -sd, -)"; status=1
fi
exit $status
