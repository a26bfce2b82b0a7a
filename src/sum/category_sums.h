// Sums of items with several categories: the coefficients of the product of
// the items' polynomials 1 + x_i[0] z + x_i[1] z^2 + ..., by the recursion run
// item by item,
//   e_new[r] = fl(... fl(fl(e[r] + fl(x_i[0] * e[r - 1])) + fl(x_i[1] * e[r - 2])) ...)
// the terms added left to right, every product and every sum rounded to
// double; e[r] is 0 above the orders reached so far, and a term whose
// e[r - j] lies below order 0 or above them is absent (no 0 * x is formed).
// No R inside: the caller reads the items and polls for interrupts.
#ifndef CALVORN_CATEGORY_SUMS_H
#define CALVORN_CATEGORY_SUMS_H

#include "visibility.h"

namespace calvorn {

// The items: terms[i][0 .. lengths[i]) for i in [0, count).
struct CategoryItems {
  const double* const* terms;
  const int* lengths;
  int count;
};

// Called between items with the work done since the last call (products
// formed); true when the work must stop.
struct CategoryPoll {
  bool (*stop)(void* context);
  void* context;
  long long work_between;
};

// e[0 .. reach] (reach = top cut at the sum of the lengths, which the caller
// computed) by the recursion. Returns false when the poll stopped it. Sets
// *first_lost to the lowest order a product of which was nonzero and below
// the smallest normal double (so may have lost bits), or to -1.
CALVORN_INTERNAL bool category_table(const CategoryItems& items, int reach, double* e,
                                     int* first_lost, const CategoryPoll& poll);

// The same recursion on slots m * 2^p that never leave the range of a double:
// m in [1/2, 1) in magnitude, p a whole number; 0 has p = -inf, a value that is
// not finite itself as m with p = +inf. Each product of mantissas rounds as
// the plain product would with an unbounded exponent, each sum is formed at
// the larger exponent, so every slot holds the recursion's 53 bits.
CALVORN_INTERNAL bool category_scaled(const CategoryItems& items, int reach, double* m, double* p,
                                      const CategoryPoll& poll);

}  // namespace calvorn

#endif
