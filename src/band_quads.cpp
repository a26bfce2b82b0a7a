// The band engine in AVX2 quads. Everything from the engine on is compiled
// for AVX2, and runs only where the caller found it (cpu_features.h): the
// headers it needs are read first, so that none of their inline code is
// built for AVX2 and shared with the rest of the library.
#include "band_sweep.h"

#if defined(CALVORN_HAVE_AVX2_ROWS)

#include <algorithm>
#include <cstring>
#include <immintrin.h>

#include "rounded.h"
#include "sum_plan.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "band_engine.h"

namespace calvorn {
namespace {

struct QuadLanes {
  static constexpr int lanes = 4;
  typedef __m256d Vector;
  typedef __m256d Mask;

  static Vector splat(double x) { return _mm256_set1_pd(x); }
  static Vector lane_index() { return _mm256_set_pd(3, 2, 1, 0); }
  static Vector load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, Vector v) { _mm256_storeu_pd(p, v); }
  template <bool by_order>
  static Vector step(Vector same, Vector shifted, Vector xx) {
    const double_quad s = same, t = shifted, xq = xx;
    return by_order ? rounded_quad(t * xq) + s : rounded_quad(s * xq) + t;
  }
  static Vector shift_in(double below, Vector top) {
    return _mm256_blend_pd(_mm256_permute4x64_pd(top, 0x90), _mm256_set1_pd(below), 0x1);
  }
  static double top_lane(Vector v) {
    return _mm_cvtsd_f64(_mm_unpackhi_pd(_mm256_extractf128_pd(v, 1), _mm256_extractf128_pd(v, 1)));
  }
  static Mask up_to(Vector v, double bound) {
    return _mm256_cmp_pd(v, _mm256_set1_pd(bound), _CMP_LE_OQ);
  }
  static Vector select(Mask m, Vector a, Vector b) { return _mm256_blendv_pd(b, a, m); }
};

template <bool by_order>
void quads_tile(const double* xs, int j0, int steps, int k, int m, double* row,
                double* handoff) {
  tile_in_bands<QuadLanes, by_order>(xs, j0, steps, k, m, row, handoff);
}

}  // namespace
}  // namespace calvorn

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace calvorn {

// Declared without a target in band_sweep.h, and so defined here, past the
// AVX2 region: a declaration built for another target would be another
// function to gcc (a version of it, dispatched at run time).
template <bool by_order>
void tile_in_quads(const double* xs, int j0, int steps, int k, int m, double* row,
                   double* handoff) {
  quads_tile<by_order>(xs, j0, steps, k, m, row, handoff);
}

template void tile_in_quads<true>(const double*, int, int, int, int, double*, double*);
template void tile_in_quads<false>(const double*, int, int, int, int, double*, double*);

}  // namespace calvorn

#endif
