#include "symmetric_sum.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "rounded.h"

// The recursion re-evaluates shared subproblems (2 B(n+1, k) - 1 calls) and
// nests n + 1 frames deep, so it is evaluated here as a table instead. Write
// m = n - k. e(k, n) needs exactly the e(i, j) with 0 <= i <= k and
// 0 <= j - i <= m, a (k+1) x (m+1) grid. Sweeping it one element x[j-1] at a
// time, each entry of step j needs two entries of step j - 1, so one row of
// min(k, m) + 1 values, updated in place from the top down, is the whole
// state. Every entry is formed exactly as the recursion forms it: the product
// of the same two operands rounded to double, then the same sum rounded, so
// the result carries the recursion's bits.

namespace calvorn {
namespace {

#if defined(__GNUC__)
typedef double double_pair __attribute__((vector_size(16)));
#endif

// The row update is the hot loop of every wide sum, and its speed moved by a
// factor of two to three with where the surrounding code happened to place
// it (measured on x86-64: 0.23 to 0.8 ns per entry for identical
// instructions). Kept out of line and started on a 64-byte boundary, it runs
// the same in every build.
#if defined(__GNUC__)
#define CALVORN_HOT_LOOP __attribute__((noinline, aligned(64)))
#else
#define CALVORN_HOT_LOOP
#endif

// For p from hi down to lo: row[p] = fl(fl(lower[p] * x) + same[p]), where
// `lower` holds e of one order less and `same` e of the same order, both from
// the previous step, and both alias `row` one slot apart. Going down, each
// pair of entries is loaded before anything it reads is overwritten, and the
// entries of one step are independent, so two at a time fill an SSE2/NEON
// register with no change to any rounding; two pairs per iteration keep both
// of the CPU's floating-point pipes busy.
CALVORN_HOT_LOOP void update_row(double* row, const double* lower, const double* same,
                                 double x, int lo, int hi) {
  int p = hi;
#if defined(__GNUC__)
  const double_pair xx = {x, x};
  for (; p - 3 >= lo; p -= 4) {
    double_pair b_high, a_high, b_low, a_low;
    std::memcpy(&b_high, lower + p - 1, sizeof b_high);
    std::memcpy(&a_high, same + p - 1, sizeof a_high);
    std::memcpy(&b_low, lower + p - 3, sizeof b_low);
    std::memcpy(&a_low, same + p - 3, sizeof a_low);
    const double_pair sum_high = rounded(b_high * xx) + a_high;
    const double_pair sum_low = rounded(b_low * xx) + a_low;
    std::memcpy(row + p - 1, &sum_high, sizeof sum_high);
    std::memcpy(row + p - 3, &sum_low, sizeof sum_low);
  }
  for (; p - 1 >= lo; p -= 2) {
    double_pair b, a;
    std::memcpy(&b, lower + p - 1, sizeof b);
    std::memcpy(&a, same + p - 1, sizeof a);
    const double_pair sum = rounded(b * xx) + a;
    std::memcpy(row + p - 1, &sum, sizeof sum);
  }
#endif
  for (; p >= lo; --p) row[p] = rounded(lower[p] * x) + same[p];
}

// Narrow rows: once every step updates the same slots, the row is held in
// registers for the rest of the sweep, and a step costs one multiply and one
// add of latency instead of a store and a reload per slot. Slots below the
// needed range are then updated too, which is harmless: no needed entry reads
// them (e(i, j) with j - i <= m reads only such entries).
constexpr int register_width = 12;

template <int width, bool by_order>
void steady_in_registers(const double* x, int first, int n, double* row) {
  double r[width + 1];
  for (int p = 0; p <= width; ++p) r[p] = row[p];
  for (int i = first - 1; i < n; ++i) {  // step i + 1; i + 1 <= n cannot overflow
    const double xj = x[i];
#pragma GCC unroll 16
    for (int p = width; p >= 1; --p)
      // The outer rounded() changes no value; it keeps gcc's -O2 SLP pass from
      // packing pairs of these scalars, which lengthens the chain threefold.
      r[p] = rounded(by_order ? rounded(r[p - 1] * xj) + r[p]
                              : rounded(r[p] * xj) + r[p - 1]);
    if (!by_order) r[0] = rounded(r[0] * xj) + 0.0;
  }
  for (int p = 0; p <= width; ++p) row[p] = r[p];
}

// Picks the instance of steady_in_registers for a width known only at run
// time; false when the row is too wide for registers.
template <bool by_order, int width = register_width>
struct NarrowSweep {
  static bool run(const double* x, int w, int first, int n, double* row) {
    if (w != width) return NarrowSweep<by_order, width - 1>::run(x, w, first, n, row);
    steady_in_registers<width, by_order>(x, first, n, row);
    return true;
  }
};
template <bool by_order>
struct NarrowSweep<by_order, -1> {
  static bool run(const double*, int, int, int, double*) { return false; }
};

// k <= m: the row holds e(i, j) for i = 0..k; row[0] = e(0, j) = 1 throughout
// and row[i] = e(i, j) = 0 until step i fills it. From step k on, every step
// updates slots 1..k (minus those no longer needed near the end).
void sweep_by_order(const double* x, int k, int n, double* row) {
  const int m = n - k;
  row[0] = 1.0;
  std::fill(row + 1, row + k + 1, 0.0);
  for (int i = 0; i < n; ++i) {  // step j = i + 1, so j <= n even for n = INT_MAX
    const int j = i + 1;
    if (j == k && NarrowSweep<true>::run(x, k, j, n, row)) return;
    const int lo = std::max(1, j - m), hi = std::min(j, k);
    update_row(row, row - 1, row, x[j - 1], lo, hi);
  }
}

// m < k: the row holds e(j - d, j) for d = 0..m; slots not yet reached hold
// e(0, j) = 1. Slot 0 has no left neighbour: its same-order term is
// e(j, j - 1) = 0, added as the recursion adds it (it turns -0 into +0).
// From step m + 1 on, every step updates slots 0..m (minus those no longer
// needed near the end).
void sweep_by_gap(const double* x, int k, int n, double* row) {
  const int m = n - k;
  std::fill(row, row + m + 1, 1.0);
  for (int i = 0; i < n; ++i) {  // step j = i + 1, so j <= n even for n = INT_MAX
    const int j = i + 1;
    if (j == m + 1 && NarrowSweep<false>::run(x, m, j, n, row)) return;
    const int lo = std::max(0, j - k), hi = std::min(j - 1, m);
    const double xj = x[j - 1];
    update_row(row, row, row - 1, xj, std::max(lo, 1), hi);
    if (lo == 0) row[0] = rounded(row[0] * xj) + 0.0;
  }
}

}  // namespace

bool symmetric_sum(const double* x, int k, int n, double* result) {
  const int m = n - k;
  const int slots = std::min(k, m) + 1;
  // Small rows live on the stack; a larger one is taken from the heap without
  // exceptions, so a failed allocation is an answer, not an unwinding.
  double on_stack[64];
  double* const on_heap = slots > 64 ? new (std::nothrow) double[slots] : nullptr;
  if (slots > 64 && on_heap == nullptr) return false;
  double* const row = on_heap != nullptr ? on_heap : on_stack;
  if (k <= m) {
    sweep_by_order(x, k, n, row);
    *result = row[k];
  } else {
    sweep_by_gap(x, k, n, row);
    *result = row[m];
  }
  delete[] on_heap;
  return true;
}

double select_from_arguments(SEXP k, SEXP n, SEXP x) {
  if (Rf_xlength(k) < 1 || Rf_xlength(n) < 1) return R_NaReal;
  const int order = INTEGER(k)[0], count = INTEGER(n)[0];
  if (count == NA_INTEGER) return R_NaReal;  // k's NA is negative, caught below
  return inner_select(order, count, x);
}

}  // namespace calvorn

double inner_select(int k, int n, SEXP x) {
  if (TYPEOF(x) != REALSXP || k < 0 || n > Rf_xlength(x)) return R_NaReal;
  if (k == 0) return 1.0;
  if (k > n) return 0.0;
  double sum;
  if (!calvorn::symmetric_sum(REAL(x), k, n, &sum)) return R_NaReal;
  return sum;
}
