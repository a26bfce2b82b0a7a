// The product of an R vector, read where it lies.
#ifndef CALVORN_VECTOR_PRODUCT_H
#define CALVORN_VECTOR_PRODUCT_H

#include <Rinternals.h>

#include "r/r_jump.h"
#include "visibility.h"

namespace calvorn {

// The strict left-to-right product (product.h) of the double, integer or
// logical vector x, of any length, integers converted as Rf_coerceVector
// converts them. Read by region, never expanded or copied whole; polls for
// an interrupt between regions, and on one records it in *jump and returns
// a value the caller must not use.
CALVORN_INTERNAL double product_of_vector(SEXP x, PendingJump* jump);

}  // namespace calvorn

#endif
