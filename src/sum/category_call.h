// The sums of items with several categories from an R list of double vectors
// (category_sums.h), for the entry point Rf_selectCategories.
#ifndef CALVORN_CATEGORY_CALL_H
#define CALVORN_CATEGORY_CALL_H

#include <Rinternals.h>

#include "r/r_jump.h"
#include "visibility.h"

namespace calvorn {

// The sums of orders 0 .. min(top, the items' total length) over the items
// x[[1]] .. x[[n]] as a new, unprotected double vector (scaled: the mantissas
// then the exponents of category_scaled), with the integer attribute
// "first_lost" where a product fell below the smallest normal double; or
// R_NilValue when x is not a list of n or more plain double vectors held in
// memory (no class, ALTREP without a pointer), n is not in 0 .. length(x) or
// top is negative, for the R code to read the items its own way. An
// interrupt is recorded in *jump, and the value is then not to be used.
CALVORN_INTERNAL SEXP category_sums_of_list(SEXP x, int n, int top, bool scaled,
                                            PendingJump* jump);

}  // namespace calvorn

#endif
