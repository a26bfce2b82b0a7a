/*
 * Gathers pointers to the list's doubles without copying them, then has category_scaled or
 * category_table write straight into a new R vector. Input it cannot read this way returns
 * R_NilValue before that vector is allocated.
 */
#include "sum/category_call.h"

#include <climits>

#include "sum/category_sums.h"

namespace calvorn {

SEXP category_sums_of_list(SEXP x, int n, int top, bool scaled, PendingJump* jump) {
  if (TYPEOF(x) != VECSXP || n == NA_INTEGER || n < 0 || n > Rf_xlength(x) ||
      top == NA_INTEGER || top < 0) {
    return R_NilValue;
  }
  // R_alloc's blocks live until the .Call returns, however it returns.
  const double** terms = reinterpret_cast<const double**>(R_alloc(n > 0 ? n : 1, sizeof(double*)));
  int* lengths = reinterpret_cast<int*>(R_alloc(n > 0 ? n : 1, sizeof(int)));
  long long total = 0;
  for (int i = 0; i < n; ++i) {
    SEXP item = VECTOR_ELT(x, i);
    if (TYPEOF(item) != REALSXP || OBJECT(item) || Rf_xlength(item) > INT_MAX) return R_NilValue;
    // An empty item keeps a null pointer with length 0, which the sums skip; null for a nonempty
    // item declines the whole list.
    const void* data = Rf_xlength(item) > 0 ? DATAPTR_OR_NULL(item) : nullptr;
    if (Rf_xlength(item) > 0 && data == nullptr) return R_NilValue;
    terms[i] = static_cast<const double*>(data);
    lengths[i] = static_cast<int>(Rf_xlength(item));
    total += lengths[i];
  }
  // Lengths 2 and 3 with top 10 give reach 5 and 6 slots. The slot count is widened before adding
  // 1, so a top of INT_MAX cannot overflow.
  const int reach = total < top ? static_cast<int>(total) : top;
  const R_xlen_t slots = static_cast<R_xlen_t>(reach) + 1;
  int protected_count = 0;
  SEXP result = Rf_protect(Rf_allocVector(REALSXP, scaled ? 2 * slots : slots));
  ++protected_count;
  const CategoryItems items{terms, lengths, n};
  const CategoryPoll poll{stop_requested, jump, work_between_polls};
  int first_lost = -1;
  const bool done = scaled ? category_scaled(items, reach, REAL(result), REAL(result) + slots, poll)
                           : category_table(items, reach, REAL(result), &first_lost, poll);
  // Only category_table sets first_lost, so a scaled result never gets the attribute.
  if (done && first_lost >= 0) {
    SEXP lost = Rf_protect(Rf_ScalarInteger(first_lost));
    ++protected_count;
    Rf_setAttrib(result, Rf_install("first_lost"), lost);
  }
  Rf_unprotect(protected_count);
  return result;
}

}  // namespace calvorn
