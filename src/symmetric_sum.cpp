/*
 * Answers the sum for R vectors, settling bad arguments and the trivial orders before calling the
 * kernel.
 */
#include "symmetric_sum.h"

#include "symmetric_sum_kernel.h"

namespace calvorn {

double select_from_arguments(SEXP k, SEXP n, SEXP x) {
  if (Rf_xlength(k) < 1 || Rf_xlength(n) < 1) return R_NaReal;
  const int order = INTEGER(k)[0], count = INTEGER(n)[0];
  // NA is INT_MIN: inner_select's length check would let it through, and k = 2 would give 0.0.
  if (count == NA_INTEGER) return R_NaReal;  // k's NA is negative, caught below
  return inner_select(order, count, x);
}

}  // namespace calvorn

double inner_select(int k, int n, SEXP x) {
  if (TYPEOF(x) != REALSXP || k < 0 || n > Rf_xlength(x)) return R_NaReal;
  if (k == 0) return 1.0;
  if (k > n) return 0.0;
  double sum;
  if (!calvorn::symmetric_sum(REAL(x), k, n, &sum)) return R_NaReal;
  return sum;
}
