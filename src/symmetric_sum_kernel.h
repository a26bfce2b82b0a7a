// The elementary symmetric sum on plain arrays: no R objects, so a C++
// benchmark or a harness can link it alone.
#ifndef CALVORN_SYMMETRIC_SUM_KERNEL_H
#define CALVORN_SYMMETRIC_SUM_KERNEL_H

#include "visibility.h"

namespace calvorn {

// The vectors a wide row is swept with. `widest` takes AVX2 where this
// processor has it and the row is wide enough to repay asking, and pairs
// otherwise; `pairs` forces the two-lane sweep, for comparisons. Every choice
// gives the same bits.
enum class RowVectors { widest, pairs };

// e(k, n) over x[0..n-1], for 0 <= k <= n, into *result, to the bit of
//   e(0, n) = 1,  e(k, n) = 0 for k > n,
//   e(k, n) = fl(fl(e(k-1, n-1) * x[n-1]) + e(k, n-1)).
// When that is not a number, *result is the first of x[0..n-1] that is NaN
// (R's NA among them), with its bits, or a quiet NaN when no element is one
// and the arithmetic made it (0 * Inf, Inf - Inf): hardware does not agree on
// which of two NaN operands a sum carries, so the result's NaN is never left
// to it. Needs min(k, n - k) + 1 doubles of scratch; returns false, leaving
// *result alone, when they cannot be had.
CALVORN_INTERNAL bool symmetric_sum(const double* x, int k, int n, double* result,
                                    RowVectors vectors = RowVectors::widest);

}  // namespace calvorn

#endif
