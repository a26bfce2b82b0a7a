#!/bin/sh
# Runs inside a platform's root file system, from the copy of the package in
# this script's directory. Builds the package with COMPILER at R's own
# default flags (gcc: exactly what R was configured with; clang: the same
# flags, the compiler swapped through a user Makevars), then for that build:
#   1. shows the compiler fuses a lone a*b+c at those flags, so that finding
#      no fused instruction in the library proves something;
#   2. fails on any fused multiply-add instruction in calvorn.so;
#   3. runs the whole test suite against it;
#   4. with gcc, runs the kernel check with the portable quads and octets.
# Each check appends "passed failed" to counts in its directory.
# Usage: inside.sh gcc|clang FUSED_MNEMONICS_REGEX
set -u
work=$(cd "$(dirname "$0")" && pwd)
compiler=$1
fused=$2
cd "$work"
. "$work/inside-lib.sh"
lib=$work/lib-$compiler

# The mnemonics of an assembly listing (-S) or of objdump -d, one a line.
mnemonics() {
  awk -F'\t' '/^[ \t]*[0-9a-f]+:\t/ { split($3, m, " "); print m[1]; next }
              /^\t[a-z]/ { split($2, m, " "); print m[1] }'
}

cxxflags=$(R CMD config CXXFLAGS)
if [ "$compiler" = clang ]; then cxx=clang++; else cxx=$(R CMD config CXX); fi
echo "$(uname -m): $($cxx --version | head -1); R's CXXFLAGS: $cxxflags"

# 1. The compiler, left to itself, fuses.
probe='double f(double a, double b, double c) { return a * b + c; }'
found=$(echo "$probe" | $cxx $cxxflags -x c++ -S -o - - | mnemonics | grep -E "$fused" | sort -u)
if [ -n "$found" ]; then
  echo "a lone a*b+c compiles to: $found"
  count "probe" 0
else
  echo "$cxx does not fuse a lone a*b+c at these flags: the check below would prove nothing" >&2
  count "probe" 1
fi

# The package, built as a user of this platform gets it.
install_with "$compiler" || exit 1

# 2. No fused multiply-add in the library.
so=$lib/calvorn/libs/calvorn.so
fused_found=$(objdump -d "$so" | mnemonics | grep -E "$fused" | sort | uniq -c)
if [ -z "$fused_found" ]; then
  echo "calvorn.so: $(objdump -d "$so" | mnemonics | wc -l) instructions, 0 fused multiply-adds"
  count "no fused instruction" 0
else
  echo "calvorn.so holds fused multiply-adds:" >&2
  echo "$fused_found" >&2
  count "no fused instruction" 1
fi

# 3. The whole suite.
cd "$work/pkg"
CALVORN_EMULATED=1 Rscript "$work/run-tests.R" "$lib" "$counts"
status=$?

# 4. With gcc, once a platform: the kernel check with the portable lanes, so
# that the quads' and octets' band logic (layouts, ramps, lags, handoffs) is
# compared bit for bit with the plain table on this processor too, at R's
# flags, in sums of up to 700 elements (the whole check takes minutes under
# emulation). Its sources, the Makefile's list, compiled all at once.
if [ "$compiler" = gcc ]; then
  cd "$work/pkg"
  kernel=$work/kernel-check
  mkdir -p "$kernel"
  sources=$(printf 'print:\n\t@echo $(KERNEL_SOURCES)\n' |
            make -s --no-print-directory -f Makefile -f - print)
  cxx=$(R CMD config CXX)
  objects=
  for source in bench/select_sum_kernel.cpp $sources; do
    object=$kernel/$(echo "$source" | tr / _).o
    objects="$objects $object"
    $cxx $cxxflags -DCALVORN_PORTABLE_LANES -Wno-psabi -Isrc -c "$source" -o "$object" \
      2>"$object.log" &
  done
  wait
  if $cxx $objects -o "$kernel/check" 2>"$kernel/link.log" &&
     "$kernel/check" --compare-only --short; then
    count "kernel check, portable lanes" 0
  else
    cat "$kernel"/*.log >&2
    count "kernel check, portable lanes" 1
    status=1
  fi
fi
exit $status
