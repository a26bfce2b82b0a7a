// The elementary symmetric sum e(k, n): the sum, over every way of choosing k
// of x[0], ..., x[n-1], of the product of the chosen elements.
#ifndef CALVORN_SYMMETRIC_SUM_H
#define CALVORN_SYMMETRIC_SUM_H

#include <Rinternals.h>

#include "r/r_jump.h"
#include "visibility.h"

// The library's sum for C and C++ callers that hold an R vector, beside the
// .Call entry Rf_select: a plain function of (k, n, x) under its ordinary
// mangled name, which other native code can link against and call without
// making R objects for k and n. Rf_select does not call it (it reads k and n
// from their vectors and calls select_of_vector()); both give the same bits.
//
// e(k, n) over the vector x, defined by the recursion
//   e(0, n) = 1,  e(k, n) = 0 for k > n,
//   e(k, n) = fl(fl(e(k-1, n-1) * x[n-1]) + e(k, n-1))
// and equal to it to the bit (a NaN sum carries the first NaN among
// x[0..n-1], see symmetric_sum_kernel.h). x is a double vector, or an integer
// or logical one read as Rf_coerceVector would convert it; only its first n
// elements are read, where they lie. Returns NA_real_ when k < 0,
// n > length(x) or x is of another type; a row too wide for the stack that R
// cannot give raises R's allocation error. A negative n is not an error:
// e(0, n) = 1 and e(k, n) = 0 for k > 0. A long sum answers an interrupt as
// R's own loops do.
CALVORN_EXPORT double inner_select(int k, int n, SEXP x);

namespace calvorn {

// inner_select's value, except that an interrupt is recorded in *jump (and
// the value is then not to be used) for the caller to send on once it has
// released what it holds.
CALVORN_INTERNAL double select_of_vector(int k, int n, SEXP x, PendingJump* jump);

// The first elements of the integer vectors k and n and the vector x as
// Rf_select receives them after coercion: NA_real_ when k or n is empty,
// k is negative or NA, n is NA or n > length(x); otherwise
// select_of_vector.
CALVORN_INTERNAL double select_from_arguments(SEXP k, SEXP n, SEXP x, PendingJump* jump);

// Whether one of x[1..n] is not finite (Inf, -Inf, NA or NaN), n the first
// element of the integer vector n, x read as the sum reads it; false where
// select_from_arguments() would not sum. Asked only after a sum that came
// out not finite, to tell an infinite or missing element's own sums from an
// overflow. An ALTREP class's method may jump, and a long x is polled for an
// interrupt: *jump records either, and the answer is then false.
CALVORN_INTERNAL bool holds_non_finite(SEXP n, SEXP x, PendingJump* jump);

}  // namespace calvorn

#endif
