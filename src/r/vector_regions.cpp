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

namespace {

// A class's region method may copy fewer elements than asked; the rest is
// asked for again, and any it will not give one by one. Its count is trusted
// only within what was asked: a count of 0 or less, or one past the request
// (which no class that kept to the buffer can have copied, so nothing tells
// how many it did), leaves the rest to the element reader. Every request
// then stays inside x[first .. first + count), where the caller keeps it.
// One reader for every element type, its class's two methods passed in.
template <typename T>
const T* region_of(const T* data, SEXP x, R_xlen_t first, int count, T* buffer,
                   R_xlen_t (*get_region)(SEXP, R_xlen_t, R_xlen_t, T*),
                   T (*element)(SEXP, R_xlen_t)) {
  if (data != nullptr) return data + first;
  R_xlen_t got = 0;
  while (got < count) {
    const R_xlen_t more = get_region(x, first + got, count - got, buffer + got);
    if (more <= 0 || more > count - got) break;
    got += more;
  }
  for (; got < count; ++got) buffer[got] = element(x, first + got);
  return buffer;
}

}  // namespace

const double* double_region(const NumericVector& x, R_xlen_t first, int count,
                            double* buffer) {
  return region_of(x.doubles, x.vector, first, count, buffer, REAL_GET_REGION, REAL_ELT);
}

const int* integer_region(const NumericVector& x, R_xlen_t first, int count,
                          int (&buffer)[region_length]) {
  if (TYPEOF(x.vector) == LGLSXP)
    return region_of(x.integers, x.vector, first, count, buffer, LOGICAL_GET_REGION,
                     LOGICAL_ELT);
  return region_of(x.integers, x.vector, first, count, buffer, INTEGER_GET_REGION,
                   INTEGER_ELT);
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
