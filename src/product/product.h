// Strict left-to-right product of a vector, in doubles. No R objects here, so
// the kernel can be tested and benchmarked on plain arrays.
#ifndef CALVORN_PRODUCT_H
#define CALVORN_PRODUCT_H

#include <cstddef>

#include "visibility.h"

namespace calvorn {

// running * x[0] * x[1] * ... * x[n-1], each product rounded to double, the
// running product always the left operand; 1.0 for the whole product, the
// product so far to go on with the next part of a vector. When the result is
// NaN (and `running` was not) it is the first NaN met in that order: an
// element's own NaN, as it is (so R's NA survives), or, where a product made
// it (0 * Inf), R's NaN, 7ff8000000000000 on every platform. Once NaN, a
// product stays that NaN, so the caller can stop there.
CALVORN_INTERNAL double product_of_doubles(const double* x, std::ptrdiff_t n,
                                           double running = 1.0);

// The same over integers converted one by one as R converts them: `missing`
// (R's NA_integer_) becomes `missing_value` (R's NA_real_), every other value
// its exact double. Gives the bits of converting first and multiplying after,
// without the copy.
CALVORN_INTERNAL double product_of_integers(const int* x, std::ptrdiff_t n, int missing,
                                            double missing_value, double running = 1.0);

}  // namespace calvorn

#endif
