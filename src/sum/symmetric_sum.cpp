#include "symmetric_sum.h"

#include <cmath>
#include <cstddef>

#include "poll_counter.h"
#include "symmetric_sum_kernel.h"
#include "r/vector_regions.h"

namespace calvorn {
namespace {

static_assert(region_length >= elements_per_read, "a read must fit one region");

// The kernel's reader for a vector that is not a double array in memory.
struct VectorReader {
  NumericVector vector;
  PendingJump* jump;
};

struct RegionRequest {
  const NumericVector* vector;
  R_xlen_t first;
  int count;
  double* out;
};

void read_region(void* request) {
  const RegionRequest& r = *static_cast<RegionRequest*>(request);
  read_as_doubles(*r.vector, r.first, r.count, r.out);
}

bool read_elements(void* context, std::ptrdiff_t first, int count, double* out) {
  const VectorReader& reader = *static_cast<VectorReader*>(context);
  // Integers in memory are converted here. An ALTREP vector without a
  // pointer is read by its class's method, which is R code and may raise an
  // error, so that call is guarded like the poll: a jump stops the sum.
  if (reader.vector.integers != nullptr) {
    read_as_doubles(reader.vector, first, count, out);
    return true;
  }
  RegionRequest request{&reader.vector, first, count, out};
  return call_into_r(reader.jump, read_region, &request);
}

// A wide row's memory belongs to R: R_alloc's block lives until the .Call
// that made it returns, however it returns. Every call into R during the
// sum can leave it by a jump, not only the guarded ones: a poll's own
// allocation of its continuation token runs the collector, which delivers
// a pending interrupt as it finishes. Memory of the sum's own would be lost
// on that path. R_alloc raises R's error when there is no room; the sum
// holds nothing yet then.
double* take_from_r(void*, int count) {
  return reinterpret_cast<double*>(
      R_alloc(static_cast<std::size_t>(count), sizeof(double)));
}

}  // namespace

double select_of_vector(int k, int n, SEXP x, PendingJump* jump) {
  if (!read_in_place(x) || k < 0 || n > Rf_xlength(x)) return R_NaReal;
  if (k == 0) return 1.0;
  if (k > n) return 0.0;
  VectorReader reader{numeric_vector(x), jump};
  const SumInput input{reader.vector.doubles,
                       {read_elements, &reader},
                       {stop_requested, jump, work_between_polls},
                       {take_from_r, nullptr}};
  double sum = R_NaReal;
  const SumStatus status = symmetric_sum(input, k, n, &sum);
  return status == SumStatus::done ? sum : R_NaReal;
}

double select_from_arguments(SEXP k, SEXP n, SEXP x, PendingJump* jump) {
  if (Rf_xlength(k) < 1 || Rf_xlength(n) < 1) return R_NaReal;
  // One element each, by its accessor: INTEGER() of an ALTREP k or n would
  // ask for its whole data, expanding 1:1e9 to read 1.
  const int order = INTEGER_ELT(k, 0), count = INTEGER_ELT(n, 0);
  if (count == NA_INTEGER) return R_NaReal;  // k's NA is negative, caught below
  return select_of_vector(order, count, x, jump);
}

bool holds_non_finite(SEXP n, SEXP x, PendingJump* jump) {
  if (Rf_xlength(n) < 1 || !read_in_place(x)) return false;
  const int count = INTEGER_ELT(n, 0);
  if (count == NA_INTEGER || count > Rf_xlength(x)) return false;
  VectorReader reader{numeric_vector(x), jump};
  double buffer[region_length];
  // a long x answers an interrupt here too, as the sum did
  PollCounter polls(work_between_polls);
  for (int first = 0; first < count; first += region_length) {
    const int length = count - first < region_length ? count - first : region_length;
    const double* values = buffer;
    if (reader.vector.doubles != nullptr) {
      values = reader.vector.doubles + first;
    } else if (!read_elements(&reader, first, length, buffer)) {
      return false;  // the class's method jumped
    }
    for (int i = 0; i < length; ++i) {
      if (!std::isfinite(values[i])) return true;
    }
    if (polls.due_after(length) && first + length < count && !no_interrupt(jump)) return false;
  }
  return false;
}

}  // namespace calvorn

double inner_select(int k, int n, SEXP x) {
  calvorn::PendingJump jump{nullptr};
  const double sum = calvorn::select_of_vector(k, n, x, &jump);
  calvorn::resume_jump(jump);  // holds nothing of its own to release first
  return sum;
}
