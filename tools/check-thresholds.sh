#!/usr/bin/env bash
# Every threshold of the symmetric sum's plan (each `constexpr int NAME = N;`
# of src/sum/sum_plan.h) moved to each neighbouring value, N - 1 and N + 1:
# the kernel check must then find no differing sum, or a static assertion
# must refuse the build. A threshold moves speed, never bits. Prints one
# line per move and fails on any that builds and changes a sum.
# Usage: tools/check-thresholds.sh [JOBS]
set -eu
jobs=${1:-$(nproc)}
root=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The kernel's sources as the Makefile lists them, with the portable quads
# and octets, which run on every machine.
sources="bench/select_sum_kernel.cpp $(printf 'print:\n\t@echo $(KERNEL_SOURCES)\n' |
  make -s --no-print-directory -f Makefile -f - print)"

# One move: LINE of sum_plan.h set to VALUE, in a copy of its own.
move() {
  line=$1 value=$2
  dir=$work/$line-$value
  mkdir -p "$dir"
  cp -R "$root/src" "$root/bench" "$dir/"
  sed -i "${line}s/= [0-9]*;/= $value;/" "$dir/src/sum/sum_plan.h"
  name=$(sed -n "${line}s/^constexpr int \([a-z_0-9]*\) .*/\1/p" "$dir/src/sum/sum_plan.h")
  if ! (cd "$dir" && g++ -std=gnu++14 -O2 -DCALVORN_PORTABLE_LANES -Wno-psabi -Isrc $sources -o kernel-check >build.log 2>&1); then
    if grep -q "static assertion failed" "$dir/build.log"; then
      echo "$name = $value: refused by a static assertion"
    else
      echo "$name = $value: DOES NOT BUILD"; head -5 "$dir/build.log"
    fi
    return 0
  fi
  status=0
  (cd "$dir" && ./kernel-check --compare-only >check.log 2>&1) || status=$?
  differ=$(sed -n 's/.*, \([0-9]*\) differ$/\1/p' "$dir/check.log" |
           awk '{ s += $1 } END { print s + 0 }')
  if [ "$status" -ne 0 ] && [ "$differ" -eq 0 ]; then
    # another of the check's failures: a lane type never run, a plan that
    # takes lanes the processor lacks, a crash
    echo "$name = $value: THE CHECK FAILS"; grep -E "LANE TYPE|WRONG|NOT STOPPED" "$dir/check.log" | head -3
    return 0
  fi
  echo "$name = $value: $differ sums differ"
}

grep -n '^constexpr int [a-z_0-9]* = [0-9]*;' src/sum/sum_plan.h |
  sed 's/^\([0-9]*\):constexpr int [a-z_0-9]* = \([0-9]*\);.*/\1 \2/' |
  while read -r line value; do
    echo "$line $((value - 1))"
    echo "$line $((value + 1))"
  done >"$work/moves"
export work root sources
export -f move
results=$(xargs -P "$jobs" -L 1 bash -c 'move "$0" "$1"' <"$work/moves")
echo "$results" | sort
if echo "$results" | grep -q -E '[1-9][0-9]* sums differ|DOES NOT BUILD|THE CHECK FAILS'; then
  echo "a threshold moved by one changes sums or breaks the build" >&2
  exit 1
fi
echo "$(echo "$results" | grep -c . ) moves of $(($(wc -l <"$work/moves") / 2)) thresholds: no sum changes"
