// The sums without each item: for every item i, the sums of every order over
// all the items but i, to within 2^-50 of the exact value, relative, from one
// table of the sums over all items in double-double arithmetic, divided by
// item i's polynomial upwards and downwards (DESIGN.md, "The sums without
// each item"). No R inside.
#ifndef CALVORN_SUMS_WITHOUT_EACH_H
#define CALVORN_SUMS_WITHOUT_EACH_H

#include "sum/category_sums.h"
#include "visibility.h"

namespace calvorn {

// Room the caller provides, each of the given size in doubles (or ints).
struct WithoutScratch {
  double* m;       // reach + 1: the scaled route's mantissas
  double* p;       // reach + 1: and exponents, which scale every order
  double* ratios;  // widest * (reach + 1): 2^(p[r - j] - p[r])
  double* high;    // reach + 1: the sums over all items, double-double
  double* low;     // reach + 1
  double* work;    // 6 * (reach + 1): the divisions upwards and downwards,
                   // each a double-double and an error bound per order
};

// How the sums are handed back.
enum class WithoutForm : int { sums = 0, logs = 1 };

// What became of an item's column.
enum class WithoutColumn : int { done = 0, unsure = 1 };

// For items whose terms are all positive and finite (reach the sum of their
// lengths, widest the largest): out[(rows) * i + r] the sum of order r
// without item i, or its natural logarithm, for r = 0 .. rows - 1 (rows at
// most reach + 1), 0 (or -inf) above that item's top order; column[i] is
// WithoutColumn::unsure where the division's error bound did not hold, and
// that column is to be formed otherwise. Returns false when the poll stopped
// it, or when neighbouring orders' scales lie too far apart for the method
// (then every column is to be formed otherwise).
CALVORN_INTERNAL bool sums_without_each(const CategoryItems& items, int reach, int widest,
                                        int rows, WithoutForm form,
                                        const WithoutScratch& scratch, double* out,
                                        int* column, const CategoryPoll& poll);

}  // namespace calvorn

#endif
