#!/bin/sh
# Compiles every source in src/ as R's Windows toolchain (Rtools, mingw-w64
# gcc) does, with its default flags, against R's headers, and fails on any
# compiler warning. Compile-only: there is no R.dll here to link against.
# Usage: tools/platform/windows.sh [COUNTS_FILE]
set -eu
counts=${1:-}
here=$(dirname "$0")
"$here/../install-deps.sh" g++-mingw-w64-x86-64-posix=cmd:x86_64-w64-mingw32-g++-posix \
  r-base-dev=cmd:R
cxx=x86_64-w64-mingw32-g++-posix
# Rtools' CXXFLAGS and C++ standard for current R.
flags="-std=gnu++17 -O2 -Wall -mfpmath=sse -msse2 -mstackrealign"
include=$(R RHOME)/include
[ -f "$include/Rinternals.h" ] || include=/usr/share/R/include
out=build/windows
rm -rf "$out" && mkdir -p "$out"
echo "$($cxx --version | head -1), $flags"
status=0
for source in src/*.cpp; do
  object=$out/$(basename "$source" .cpp).o
  $cxx $flags -I"$include" -c "$source" -o "$object" 2>"$object.log" || status=1
  if [ -s "$object.log" ]; then
    cat "$object.log"
    status=1
  fi
done
if [ $status -eq 0 ]; then
  echo "every source compiles for Windows without a warning"
  [ -n "$counts" ] && echo "1 0" >>"$counts"
else
  echo "the Windows compile warned or failed" >&2
  [ -n "$counts" ] && echo "0 1" >>"$counts"
fi
exit $status
