// The band engine in AVX-512 octets. Everything from the engine on is
// compiled for AVX-512F, and runs only where the caller found it
// (cpu_features.h): the headers it needs are read first, so that none of
// their inline code is built for AVX-512 and shared with the rest of the
// library.
#include "band_sweep.h"

#if defined(CALVORN_HAVE_AVX512_ROWS)

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "rounded.h"
#include "sum_plan.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

#include "band_engine.h"
#include "vector_lanes.h"

namespace calvorn {
namespace {

// Eight doubles in a zmm register: a comparison gives an opmask register and
// a choice on it one masked blend, which gcc and clang make of `m ? a : b`
// by themselves.
struct OctetLanes
    : VectorLanes<double_octet, long long __attribute__((vector_size(64))), 8> {
  template <bool by_order>
  static Vector step(Vector same, Vector shifted, Vector xx) {
    return by_order ? rounded_octet(shifted * xx) + same
                    : rounded_octet(same * xx) + shifted;
  }
  static Vector select(Mask m, Vector a, Vector b) { return m ? a : b; }
};

template <bool by_order>
void octets_tile(const BandLayout& layout, const double* xs, int j0, int steps, int k,
                 int m, double* row, double* handoff) {
  tile_in_bands<OctetLanes, by_order>(layout, xs, j0, steps, k, m, row, handoff);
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
// AVX-512 region (as tile_in_quads is, for the same reason).
template <bool by_order>
void tile_in_octets(const BandLayout& layout, const double* xs, int j0, int steps, int k,
                    int m, double* row, double* handoff) {
  octets_tile<by_order>(layout, xs, j0, steps, k, m, row, handoff);
}

template void tile_in_octets<true>(const BandLayout&, const double*, int, int, int, int,
                                   double*, double*);
template void tile_in_octets<false>(const BandLayout&, const double*, int, int, int, int,
                                    double*, double*);

}  // namespace calvorn

#endif
