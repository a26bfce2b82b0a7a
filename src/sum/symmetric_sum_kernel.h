// The elementary symmetric sum on plain arrays: no R objects, so a C++
// benchmark or a harness can link it alone.
#ifndef CALVORN_SYMMETRIC_SUM_KERNEL_H
#define CALVORN_SYMMETRIC_SUM_KERNEL_H

#include <cstddef>

#include "lane_type.h"
#include "visibility.h"

namespace calvorn {

// Where the sum's elements come from, when they are not one array in memory:
// read(context, first, count, out) fills out[0..count) with x[first..] (count
// at most elements_per_read), and returns false to stop the sum.
struct ElementReader {
  bool (*read)(void* context, std::ptrdiff_t first, int count, double* out);
  void* context;
};
constexpr int elements_per_read = 2048;

// A poll for a request to stop (an interrupt): asked after about every
// `entries` table entries, never before the first `entries`; true stops the
// sum. Null `requested`: never asked.
struct StopPoll {
  bool (*requested)(void* context);
  void* context;
  long long entries;
};

// Where a row too wide for the stack comes from. take(context, count) gives
// room for `count` doubles that its owner releases, never the sum: a caller
// whose reader or poll can leave the sum by a jump (R's longjmp skips every
// frame between) gives memory that the jump cannot lose. It may itself leave
// by such a jump (nothing is held then), or return nullptr when it has no
// room. Null `take`: the sum takes the row from the C++ heap and releases
// it on every path by which it returns.
struct RowScratch {
  double* (*take)(void* context, int count);
  void* context;
};

// x[0..n-1]: in place when `elements` is not null, otherwise through
// `reader`.
struct SumInput {
  const double* elements;
  ElementReader reader;
  StopPoll stop;
  RowScratch scratch;
};

enum class SumStatus {
  done,       // *result holds the sum
  no_memory,  // the scratch row could not be had
  stopped     // the reader or the poll said stop; the scratch is released
};

// e(k, n) over x[0..n-1], for 0 <= k <= n, into *result, to the bit of
//   e(0, n) = 1,  e(k, n) = 0 for k > n,
//   e(k, n) = fl(fl(e(k-1, n-1) * x[n-1]) + e(k, n-1)).
// When that is not a number, *result is the first of x[0..n-1] that is NaN
// (R's NA among them), with its bits, or a quiet NaN when no element is one
// and the arithmetic made it (0 * Inf, Inf - Inf): hardware does not agree on
// which of two NaN operands a sum carries, so the result's NaN is never left
// to it. Needs min(k, n - k) + 1 doubles of scratch (RowScratch), and the
// padding of a banded row to whole vectors (the plan's row_doubles); *result
// is left alone unless the status is `done`. `widest`: the widest lanes the
// sum may take (octets or quads where this processor has them and the row
// repays asking); quads or pairs force narrower ones, and the portable quads
// or octets, where built, take their place (lane_type_allowed() in
// sum_plan.h), for comparisons.
CALVORN_INTERNAL SumStatus symmetric_sum(const SumInput& input, int k, int n,
                                         double* result,
                                         LaneType widest = LaneType::octets);

// The same over an array, never stopped: false when the scratch cannot be had.
CALVORN_INTERNAL bool symmetric_sum(const double* x, int k, int n, double* result,
                                    LaneType widest = LaneType::octets);

}  // namespace calvorn

#endif
