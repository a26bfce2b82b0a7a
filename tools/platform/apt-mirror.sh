#!/bin/sh
# Prints the Debian archive this machine's apt uses (the first "deb" source
# of the main archive, not the security one), so root file systems come from
# the same place as everything else installed here.
set -eu
uri=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  uri=$(awk '
    /^Types:/ { deb = ($0 ~ /(^|[ \t])deb([ \t]|$)/) }
    /^URIs:/ && deb && $2 !~ /security/ { print $2; exit }
    /^$/ { deb = 0 }' "$f")
  [ -n "$uri" ] && break
done
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
  uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
    /etc/apt/sources.list)
fi
if [ -z "$uri" ]; then
  echo "apt-mirror.sh: no Debian archive found in /etc/apt/sources*" >&2
  exit 1
fi
echo "$uri"
