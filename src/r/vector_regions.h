// Reading an R numeric vector where it lies.
//
// An ordinary vector is read through its data pointer. An ALTREP vector (a
// compact sequence such as 1:n, a deferred conversion, a memory-mapped
// vector of another package) is read through its pointer where it already
// holds one, and otherwise a region at a time into a buffer, so it is never
// expanded. Integers and logicals stay integers here; callers convert them
// element by element as Rf_coerceVector would (NA_integer_ to NA_real_), so
// reading part of a vector never converts or copies the whole of it.
#ifndef CALVORN_VECTOR_REGIONS_H
#define CALVORN_VECTOR_REGIONS_H

#include <Rinternals.h>

#include "visibility.h"

namespace calvorn {

// Elements per region read into a buffer: large enough that the cost of a
// region read (a method call, and for the symmetric sum a guarded call into
// R) vanishes beside the work on it, small enough for the stack.
constexpr int region_length = 2048;

// True for the types read here without a coerced copy: double, integer and
// logical vectors.
CALVORN_INTERNAL bool read_in_place(SEXP x);

// A vector of one of those types, with its data pointer when R holds one
// (nullptr for an ALTREP vector that would have to be expanded to give it).
struct NumericVector {
  SEXP vector;
  bool is_double;         // REALSXP; otherwise INTSXP or LGLSXP, as ints
  const double* doubles;  // when is_double
  const int* integers;    // when not
};

CALVORN_INTERNAL NumericVector numeric_vector(SEXP x);

// x[first..first+count) in the vector's own type, count <= region_length:
// where they lie, or copied into buffer. May call an ALTREP method, that is
// R code, when the vector has no pointer. The integers' buffer is a region's
// by its type, so that no caller can hand in a shorter one (the doubles' may
// be any caller's array of count or more).
CALVORN_INTERNAL const double* double_region(const NumericVector& x, R_xlen_t first,
                                             int count, double* buffer);
CALVORN_INTERNAL const int* integer_region(const NumericVector& x, R_xlen_t first,
                                           int count, int (&buffer)[region_length]);

// The same elements as doubles in out[0..count), converted as
// Rf_coerceVector converts them.
CALVORN_INTERNAL void read_as_doubles(const NumericVector& x, R_xlen_t first, int count,
                                      double* out);

}  // namespace calvorn

#endif
