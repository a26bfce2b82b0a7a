#include "row_update.h"

#include <cstring>

#include "rounded.h"

namespace calvorn {
namespace {

// row[p] = fl(fl(multiplied * x) + added) for the slot's two operands.
inline double next_slot(const double* row, int p, double x, bool by_order) {
  return by_order ? rounded(row[p - 1] * x) + row[p] : rounded(row[p] * x) + row[p - 1];
}

}  // namespace

// Two pairs per iteration keep both of the CPU's floating-point pipes busy.
template <bool by_order>
CALVORN_HOT_LOOP void update_row_pairs(double* row, double x, int lo, int hi) {
  int p = hi;
#if defined(__GNUC__)
  // Slot lo reads row[lo - 1], hence lo >= 1.
  const double* const multiplied = by_order ? row - 1 : row;
  const double* const added = by_order ? row : row - 1;
  const double_pair xx = {x, x};
  for (; p - 3 >= lo; p -= 4) {
    double_pair b_high, a_high, b_low, a_low;
    // memcpy permits any alignment. All loads precede the stores because the high pair reads row[p
    // - 2], which the low pair overwrites.
    std::memcpy(&b_high, multiplied + p - 1, sizeof b_high);
    std::memcpy(&a_high, added + p - 1, sizeof a_high);
    std::memcpy(&b_low, multiplied + p - 3, sizeof b_low);
    std::memcpy(&a_low, added + p - 3, sizeof a_low);
    const double_pair sum_high = rounded(b_high * xx) + a_high;
    const double_pair sum_low = rounded(b_low * xx) + a_low;
    std::memcpy(row + p - 1, &sum_high, sizeof sum_high);
    std::memcpy(row + p - 3, &sum_low, sizeof sum_low);
  }
  for (; p - 1 >= lo; p -= 2) {
    double_pair b, a;
    std::memcpy(&b, multiplied + p - 1, sizeof b);
    std::memcpy(&a, added + p - 1, sizeof a);
    const double_pair sum = rounded(b * xx) + a;
    std::memcpy(row + p - 1, &sum, sizeof sum);
  }
#endif
  // With hi = 7, lo = 1: slots 7..4, then 3..2, then 1 here.
  for (; p >= lo; --p) row[p] = next_slot(row, p, x, by_order);
}

template void update_row_pairs<true>(double*, double, int, int);
template void update_row_pairs<false>(double*, double, int, int);

#if defined(CALVORN_HAVE_AVX2_ROWS)
// Stores are what bounds this loop, and a 32-byte store that straddles two
// cache lines costs two, so every quad is stored aligned: scalars are peeled
// off the top until the quad below starts on a 32-byte boundary (the range
// moves every step). The neighbour operand, the quad one slot down, is where
// the choices are. Loaded unaligned, every other one straddles two cache
// lines; built from two aligned quads with lane shuffles, they compete with
// the arithmetic for the FP pipes. Half of each is best: measured on the
// machine this was tuned on (AMD Zen 3), n = 4000, k = 2000 took 0.095 ns
// per entry so, against 0.118 with every operand loaded, 0.143 with every
// one shuffled and 0.080 for the stores alone.
template <bool by_order>
__attribute__((target("avx2"))) CALVORN_HOT_LOOP void update_row_quads(double* row,
                                                                       double x, int lo,
                                                                       int hi) {
  int p = hi;
  for (; p >= lo && ((p + 1) & 3) != 0; --p) row[p] = next_slot(row, p, x, by_order);
  // Quads [p-3, p] while one holds a needed slot; the lowest starts at 4, so
  // slot 0 is never written.
  const int last = lo > 7 ? lo : 7;
  const __m256d xx = _mm256_set1_pd(x);
  // The row starts on a 64-byte line, so the neighbour operand of a quad
  // starting at a multiple of 8 would straddle two lines: that one is built
  // from registers, the other loaded. One quad first, if needed, so that the
  // pairs below start there.
  if (p >= last && ((p - 3) & 7) != 0) {
    _mm256_store_pd(row + p - 3, quad_from<by_order>(_mm256_load_pd(row + p - 3),
                                                     _mm256_loadu_pd(row + p - 4), xx));
    p -= 4;
  }
#pragma GCC unroll 2
  for (; p - 4 >= last; p -= 8) {  // both quads loaded before either is stored
    const __m256d high = _mm256_load_pd(row + p - 3), low = _mm256_load_pd(row + p - 7);
    const __m256d high_next = quad_from<by_order>(high, shifted_down(low, high), xx);
    const __m256d low_next = quad_from<by_order>(low, _mm256_loadu_pd(row + p - 8), xx);
    _mm256_store_pd(row + p - 3, high_next);
    _mm256_store_pd(row + p - 7, low_next);
  }
  if (p >= last) {
    _mm256_store_pd(row + p - 3, quad_from<by_order>(_mm256_load_pd(row + p - 3),
                                                     _mm256_loadu_pd(row + p - 4), xx));
    p -= 4;
  }
  for (; p >= lo; --p) row[p] = next_slot(row, p, x, by_order);
}

template void update_row_quads<true>(double*, double, int, int);
template void update_row_quads<false>(double*, double, int, int);
#endif

}  // namespace calvorn
