#!/bin/sh
# Compiles every source that src/Makevars.win lists as R's Windows toolchain
# (Rtools, mingw-w64 gcc) does, with its default flags, against R's headers,
# and fails on any compiler warning. Compile-only: there is no R.dll here to link against.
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
# The objects R's Windows build makes are those src/Makevars.win lists: that
# list, src/Makevars' and the sources under src/ must agree.
objects() { printf 'print:\n\t@echo $(OBJECTS)\n' | make -s -C src -f "$1" -f - print | tr ' ' '\n' | sort; }
status=0
listed=$(objects Makevars.win)
sources=$(cd src && find . -name '*.cpp' | sed 's|^\./||; s|\.cpp$|.o|' | sort)
if [ "$listed" != "$(objects Makevars)" ]; then
  echo "src/Makevars.win and src/Makevars list different objects" >&2
  status=1
fi
if [ "$listed" != "$sources" ]; then
  echo "src/Makevars.win's objects are not the sources under src/:" >&2
  printf '%s\n' "$listed" >"$out/listed"
  printf '%s\n' "$sources" >"$out/sources"
  diff "$out/listed" "$out/sources" >&2 || true
  status=1
fi
for name in $listed; do
  source=src/${name%.o}.cpp
  object=$out/$(echo "${name%.o}" | tr / _).o
  $cxx $flags -Isrc -I"$include" -c "$source" -o "$object" 2>"$object.log" || status=1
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
