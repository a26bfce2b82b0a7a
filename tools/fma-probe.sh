#!/bin/sh
# Shows that the flags of an FMA build really make the compiler fuse: a lone
# a*b+c compiled with them must come out as an FMA instruction. Without this
# the fma target could pass only because nothing was ever fused.
# Usage: tools/fma-probe.sh COMPILER
set -eu
compiler=$1
probe='double f(double a, double b, double c) { return a * b + c; }'
if echo "$probe" | $compiler -x c++ -O2 -ffp-contract=fast -mfma -S -o - - | grep -q 'vfmadd'; then
  echo "$compiler fuses a*b+c with these flags"
else
  echo "$compiler does not fuse a*b+c with these flags: the fma build would prove nothing" >&2
  exit 1
fi
