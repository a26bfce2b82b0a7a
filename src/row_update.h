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

namespace calvorn {

// Two slots at a time (SSE2 on x86-64, NEON on arm64), any alignment; needs
// lo >= 1.
template <bool by_order>
CALVORN_INTERNAL void update_row_pairs(double* row, double x, int lo, int hi);

#if defined(CALVORN_HAVE_AVX2_ROWS)
// Four slots at a time with AVX2, for a processor that has it (see
// cpu_has_avx2). `row` must be 32-byte aligned, and runs fastest starting on
// a 64-byte line; needs lo >= 1. Slots below lo (at most three, never slot 0)
// may be overwritten: callers only pass a lo above slots that no later step
// reads.
template <bool by_order>
__attribute__((target("avx2"))) CALVORN_INTERNAL void update_row_quads(double* row,
                                                                       double x, int lo,
                                                                       int hi);

// The two pieces of a quad step, shared with the sweeps that hold a row in
// registers. {below[3], top[0], top[1], top[2]}: the slots one down from
// `top`, the top slot of the quad below coming in.
__attribute__((target("avx2"))) CALVORN_INTERNAL inline __m256d shifted_down(
    __m256d below, __m256d top) {
  const __m256d straddle =
      _mm256_permute2f128_pd(below, top, 0x21);  // below[2..3], top[0..1]
  return _mm256_shuffle_pd(straddle, top, 0x5);
}

// A quad of this step from its two operands: the quad itself (`same`) and the
// one shifted down by a slot.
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
