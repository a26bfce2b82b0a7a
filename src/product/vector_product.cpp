#include "vector_product.h"

#include <algorithm>
#include <cmath>

#include "poll_counter.h"
#include "product.h"
#include "r/vector_regions.h"

namespace calvorn {

double product_of_vector(SEXP x, PendingJump* jump) {
  const NumericVector v = numeric_vector(x);
  const R_xlen_t length = Rf_xlength(x);
  // In place, a part is one poll's worth of elements; read by region, a
  // region. A region read calls the vector's ALTREP method, R code that may
  // raise an error; unlike the symmetric sum's, these frames hold nothing to
  // release (their buffers are on the stack), so R may unwind them as it
  // unwinds its own, and the read is not guarded.
  const bool in_place = v.is_double ? v.doubles != nullptr : v.integers != nullptr;
  const R_xlen_t part = in_place ? work_between_polls : region_length;
  double doubles[region_length];
  int integers[region_length];
  double running = 1.0;
  PollCounter polls(work_between_polls);
  for (R_xlen_t first = 0; first < length;) {
    const int count = static_cast<int>(std::min(part, length - first));
    running = v.is_double ? product_of_doubles(double_region(v, first, count, doubles),
                                               count, running)
                          : product_of_integers(integer_region(v, first, count, integers),
                                                count, NA_INTEGER, R_NaReal, running);
    // A NaN product stays the NaN it is: the first one met, already found.
    if (std::isnan(running)) return running;
    first += count;
    if (polls.due_after(count) && first < length && !no_interrupt(jump)) return running;
  }
  return running;
}

}  // namespace calvorn
