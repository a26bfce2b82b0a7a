#!/bin/sh
# Reads an R CMD check log and fails on any ERROR or WARNING, and on any NOTE
# other than the one the library's design forces: the native routines are
# found by name, not registered ("Found no calls to: 'R_registerRoutines',
# 'R_useDynamicSymbols'"), and nothing else in that NOTE.
set -eu
log=$1
status=$(grep '^Status:' "$log" || true)
echo "R CMD check: ${status:-no status line}"
if grep -Eq '\.\.\. (ERROR|WARNING)' "$log"; then
  grep -E '\.\.\. (ERROR|WARNING)' "$log"
  exit 1
fi
unexpected=$(grep -E '\.\.\. NOTE' "$log" | grep -v 'checking compiled code' || true)
if [ -n "$unexpected" ]; then
  echo "unexpected NOTEs:"
  echo "$unexpected"
  exit 1
fi
# The compiled-code NOTE, up to the next check: its only finding must be the
# missing registration.
findings=$(sed -n '/checking compiled code \.\.\. NOTE/,/^\* /p' "$log" | grep '^ *Found' || true)
if [ -n "$findings" ] && ! echo "$findings" | grep -q "R_registerRoutines.*R_useDynamicSymbols"; then
  echo "unexpected compiled-code findings:"
  echo "$findings"
  exit 1
fi
if [ "$(echo "$findings" | grep -c .)" -gt 1 ]; then
  echo "unexpected compiled-code findings:"
  echo "$findings"
  exit 1
fi
