// The sums without each item from an R list of double vectors
// (sums_without_each.h), for the entry point Rf_selectWithout.
#ifndef CALVORN_WITHOUT_CALL_H
#define CALVORN_WITHOUT_CALL_H

#include <Rinternals.h>

#include "r/r_jump.h"
#include "visibility.h"

namespace calvorn {

// A new, unprotected list: the matrix of orders 0 .. min(top, reach) (rows)
// by items (columns) of the sums without each item, or their logarithms, and
// a logical vector marking the columns the caller must form otherwise. Or
// R_NilValue where x is not a list of plain double vectors in memory whose
// terms are all positive and finite, top is negative, or the method does
// not apply (see sums_without_each), for the R code to form every column
// otherwise. An interrupt is recorded in *jump.
CALVORN_INTERNAL SEXP sums_without_each_of_list(SEXP x, int top, bool logs, PendingJump* jump);

}  // namespace calvorn

#endif
