// One step of the symmetric-sum sweep over a row held in memory: for p from
// hi down to lo,
//   by order: row[p] = fl(fl(row[p-1] * x) + row[p])
//   by gap:   row[p] = fl(fl(row[p] * x) + row[p-1])
// each from the previous step's values. Going down, every slot is read before
// anything it depends on is overwritten, and the slots of one step are
// independent of each other, so they can be formed several at a time in
// vector registers with no change to any rounding.
#ifndef CALVORN_ROW_UPDATE_H
#define CALVORN_ROW_UPDATE_H

#include "rounded.h"
#include "visibility.h"

// Not on Windows: gcc there cannot promise the 32-byte stack alignment that
// AVX spills assume (GCC bug 54412), so it keeps the pairs.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define CALVORN_HAVE_AVX2_ROWS 1
#include <immintrin.h>
#endif

// The row update was the hot loop of every wide sum before the bands (it is
// now the ramp of narrow rows, and wide rows where no band sweep is built),
// and its speed moved by a factor of two to three with where the surrounding
// code happened to place it (measured on x86-64: 0.23 to 0.8 ns per entry for
// identical instructions). Kept out of line and started on a 64-byte
// boundary, it runs the same in every build.
#if defined(__GNUC__)
#define CALVORN_HOT_LOOP __attribute__((noinline, aligned(64)))
#else
#define CALVORN_HOT_LOOP
#endif

namespace calvorn {

#if defined(__GNUC__)
typedef long long index_pair __attribute__((vector_size(16)));

// {below[1], current[0]}: the pair's slots shifted up by one, the slot below
// coming in. One shuffle in registers: built from its elements, gcc goes
// through the stack and stalls on the reload.
CALVORN_INTERNAL inline double_pair shift_in(double_pair below, double_pair current) {
#if defined(__clang__)
  return __builtin_shufflevector(below, current, 1, 2);
#else
  return __builtin_shuffle(below, current, index_pair{1, 2});
#endif
}

// A pair of this step from its two operands, as quad_from below forms a
// quad: the pair itself (`same`) and the pair of each slot's lower neighbour
// (`shifted`), the product rounded, then the sum.
template <bool by_order>
CALVORN_INTERNAL inline double_pair pair_from(double_pair same, double_pair shifted,
                                              double_pair xx) {
  return by_order ? rounded(rounded(shifted * xx) + same)
                  : rounded(rounded(same * xx) + shifted);
}
#endif

// Two slots at a time (SSE2 on x86-64, NEON on arm64), any alignment; needs
// lo >= 1.
template <bool by_order>
CALVORN_INTERNAL void update_row_pairs(double* row, double x, int lo, int hi);

#if defined(CALVORN_HAVE_AVX2_ROWS)
// A quad of this step from its two operands: the quad itself (`same`) and the
// quad of each slot's lower neighbour (`shifted`), the product rounded, then
// the sum. Used by the band sweep (band_sweep.cpp).
template <bool by_order>
__attribute__((target("avx2"))) CALVORN_INTERNAL inline __m256d quad_from(__m256d same,
                                                                          __m256d shifted,
                                                                          __m256d xx) {
  const double_quad s = same, t = shifted, xq = xx;
  return by_order ? rounded_quad(t * xq) + s : rounded_quad(s * xq) + t;
}
#endif

}  // namespace calvorn

#endif
