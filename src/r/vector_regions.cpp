#include "vector_regions.h"

#include <cstring>

namespace calvorn {

bool read_in_place(SEXP x) {
  const int type = TYPEOF(x);
  return type == REALSXP || type == INTSXP || type == LGLSXP;
}

NumericVector numeric_vector(SEXP x) {
  NumericVector v{x, TYPEOF(x) == REALSXP, nullptr, nullptr};
  // The _OR_NULL accessors never expand: a compact sequence answers nullptr.
  if (v.is_double)
    v.doubles = REAL_OR_NULL(x);
  else
    v.integers = TYPEOF(x) == LGLSXP ? LOGICAL_OR_NULL(x) : INTEGER_OR_NULL(x);
  return v;
}

// A class's region method may copy fewer elements than asked; the rest is
// asked for again, and any it will not give one by one. Its count is trusted
// only within what was asked: a count of 0 or less, or one past the request
// (which no class that kept to the buffer can have copied, so nothing tells
// how many it did), leaves the rest to the element reader. Every request
// then stays inside x[first .. first + count), where the caller keeps it.
const double* double_region(const NumericVector& x, R_xlen_t first, int count,
                            double* buffer) {
  if (x.doubles != nullptr) return x.doubles + first;
  R_xlen_t got = 0;
  while (got < count) {
    const R_xlen_t more =
        REAL_GET_REGION(x.vector, first + got, count - got, buffer + got);
    if (more <= 0 || more > count - got) break;
    got += more;
  }
  for (; got < count; ++got) buffer[got] = REAL_ELT(x.vector, first + got);
  return buffer;
}

const int* integer_region(const NumericVector& x, R_xlen_t first, int count,
                          int* buffer) {
  if (x.integers != nullptr) return x.integers + first;
  const bool logical = TYPEOF(x.vector) == LGLSXP;
  R_xlen_t got = 0;
  while (got < count) {
    const R_xlen_t more =
        logical ? LOGICAL_GET_REGION(x.vector, first + got, count - got, buffer + got)
                : INTEGER_GET_REGION(x.vector, first + got, count - got, buffer + got);
    if (more <= 0 || more > count - got) break;
    got += more;
  }
  for (; got < count; ++got)
    buffer[got] =
        logical ? LOGICAL_ELT(x.vector, first + got) : INTEGER_ELT(x.vector, first + got);
  return buffer;
}

void read_as_doubles(const NumericVector& x, R_xlen_t first, int count, double* out) {
  if (x.is_double) {
    const double* from = double_region(x, first, count, out);
    if (from != out) std::memcpy(out, from, sizeof(double) * count);
    return;
  }
  int integers[region_length];
  const int* from = integer_region(x, first, count, integers);
  for (int i = 0; i < count; ++i)
    out[i] = from[i] == NA_INTEGER ? R_NaReal : static_cast<double>(from[i]);
}

}  // namespace calvorn
