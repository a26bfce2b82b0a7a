/*
 * Checks and unpacks an R list into pointer, length and scratch arrays, then has sums_without_each
 * fill a matrix and a logical vector held in a new R list. The input checks come before the first
 * protected allocation, so they return with nothing to unprotect. A refused input and an
 * unfinished computation both give R_NilValue.
 */
#include "sum/without_call.h"

#include <climits>
#include <cmath>

#include "sum/sums_without_each.h"

namespace calvorn {

SEXP sums_without_each_of_list(SEXP x, int top, bool logs, PendingJump* jump) {
  if (TYPEOF(x) != VECSXP || Rf_xlength(x) > INT_MAX || top == NA_INTEGER || top < 0) {
    return R_NilValue;
  }
  const int n = static_cast<int>(Rf_xlength(x));
  // R_alloc's blocks live until the .Call returns, however it returns.
  const double** terms = reinterpret_cast<const double**>(R_alloc(n > 0 ? n : 1, sizeof(double*)));
  int* lengths = reinterpret_cast<int*>(R_alloc(n > 0 ? n : 1, sizeof(int)));
  long long total = 0;
  int widest = 0;
  for (int i = 0; i < n; ++i) {
    SEXP item = VECTOR_ELT(x, i);
    if (TYPEOF(item) != REALSXP || OBJECT(item) || Rf_xlength(item) > INT_MAX) return R_NilValue;
    const R_xlen_t length = Rf_xlength(item);
    const double* data =
        length > 0 ? static_cast<const double*>(DATAPTR_OR_NULL(item)) : nullptr;
    // An ALTREP vector may have no data pointer to offer, and is refused; an empty item passes,
    // with null terms and length 0.
    if (length > 0 && data == nullptr) return R_NilValue;
    for (R_xlen_t j = 0; j < length; ++j) {
      // Negated so that NaN, which fails both comparisons, is refused along with zero, negatives
      // and Inf.
      if (!(data[j] > 0 && data[j] < HUGE_VAL)) return R_NilValue;
    }
    terms[i] = data;
    lengths[i] = static_cast<int>(length);
    total += length;
    if (lengths[i] > widest) widest = lengths[i];
  }
  // Keeps reach + 1, and so rows, within int.
  if (total > INT_MAX - 1) return R_NilValue;
  const int reach = static_cast<int>(total);
  // Top 5 with 3 terms in all gives 4 rows, orders 0 to 3.
  const int rows = (top < reach ? top : reach) + 1;
  const long long slots = static_cast<long long>(reach) + 1;
  auto room = [](long long count) {
    return reinterpret_cast<double*>(R_alloc(static_cast<std::size_t>(count), sizeof(double)));
  };
  const WithoutScratch scratch{room(slots), room(slots),
                               room(slots * (widest > 0 ? widest : 1)), room(slots),
                               room(slots), room(6 * slots)};

  int protected_count = 0;
  SEXP result = Rf_protect(Rf_allocVector(VECSXP, 2));
  ++protected_count;
  SEXP values = Rf_protect(Rf_allocMatrix(REALSXP, rows, n));
  ++protected_count;
  SET_VECTOR_ELT(result, 0, values);
  SEXP unsure = Rf_protect(Rf_allocVector(LGLSXP, n));
  ++protected_count;
  SET_VECTOR_ELT(result, 1, unsure);

  const CategoryItems items{terms, lengths, n};
  const CategoryPoll poll{stop_requested, jump, work_between_polls};
  int* column = LOGICAL(unsure);
  const bool done = sums_without_each(items, reach, widest, rows,
                                      logs ? WithoutForm::logs : WithoutForm::sums, scratch,
                                      REAL(values), column, poll);
  // Comes before the test of done, so the protect stack is balanced on both returns.
  Rf_unprotect(protected_count);  // result, values, unsure
  if (!done) return R_NilValue;
  return result;
}

}  // namespace calvorn
