// One step of the symmetric-sum sweep over a row held in memory: for p from
// hi down to lo,
//   by order: row[p] = fl(fl(row[p-1] * x) + row[p])
//   by gap:   row[p] = fl(fl(row[p] * x) + row[p-1])
// each from the previous step's values. Going down, every slot is read before
// anything it depends on is overwritten, and the slots of one step are
// independent of each other, so they can be formed several at a time in
// vector registers with no change to any rounding.
#ifndef CALVORN_ROW_UPDATE_H
#define CALVORN_ROW_UPDATE_H

#include "rounded.h"
#include "visibility.h"

// The row update was the hot loop of every wide sum before the bands (it is
// now the ramp of narrow rows, and wide rows where no band sweep is built),
// and its speed moved severalfold, for identical instructions, with where the
// surrounding code happened to place it (DESIGN.md). Kept out of line and
// started on a 64-byte boundary, it runs the same in every build.
#if defined(__GNUC__)
#define CALVORN_HOT_LOOP __attribute__((noinline, aligned(64)))
#else
#define CALVORN_HOT_LOOP
#endif

namespace calvorn {

// Two slots at a time (SSE2 on x86-64, NEON on arm64), any alignment; needs
// lo >= 1.
template <bool by_order>
CALVORN_INTERNAL void update_row_pairs(double* row, double x, int lo, int hi);

}  // namespace calvorn

#endif
