// The band engine in AVX2 quads. Everything from the engine on is compiled
// for AVX2, and runs only where the caller found it (cpu_features.h): the
// headers it needs are read first, so that none of their inline code is
// built for AVX2 and shared with the rest of the library.
#include "band_sweep.h"

#if defined(CALVORN_HAVE_AVX2_ROWS)

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "rounded.h"
#include "sum_plan.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "band_engine.h"
#include "vector_lanes.h"

namespace calvorn {
namespace {

// In GNU vector extensions, as the pairs, rather than AVX intrinsics: their
// header took half a second of this file's four to compile, and gcc shifts
// a band's top vector with an insert and a shuffle where the intrinsics
// asked for a permute and a blend (lockstep rows of wide bands 2 to 4 %
// faster), and takes the blend's mask from the comparison as it is.
struct QuadLanes : VectorLanes<double_quad, long long __attribute__((vector_size(32))), 4> {
  template <bool by_order>
  static Vector step(Vector same, Vector shifted, Vector xx) {
    return by_order ? rounded_quad(shifted * xx) + same : rounded_quad(same * xx) + shifted;
  }
  static Vector select(Mask m, Vector a, Vector b) { return m ? a : b; }
};

template <bool by_order>
void quads_tile(const BandLayout& layout, const double* xs, int j0, int steps, int k,
                int m, double* row, double* handoff) {
  tile_in_bands<QuadLanes, by_order>(layout, xs, j0, steps, k, m, row, handoff);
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
void tile_in_quads(const BandLayout& layout, const double* xs, int j0, int steps, int k,
                   int m, double* row, double* handoff) {
  quads_tile<by_order>(layout, xs, j0, steps, k, m, row, handoff);
}

template void tile_in_quads<true>(const BandLayout&, const double*, int, int, int, int,
                                 double*, double*);
template void tile_in_quads<false>(const BandLayout&, const double*, int, int, int, int,
                                  double*, double*);

}  // namespace calvorn

#endif
