// The band engine in pairs: SSE2 on x86-64, NEON on arm64, the compiler's
// own lowering elsewhere.
#include "band_sweep.h"

#if defined(CALVORN_HAVE_BAND_SWEEP)

#include <cstring>

#include "band_engine.h"
#include "rounded.h"
#include "vector_lanes.h"

namespace calvorn {
namespace {

struct PairLanes
    : VectorLanes<double_pair, long long __attribute__((vector_size(16))), 2> {
  // The outer rounded() changes no value; without it gcc recombines the
  // pairs' arithmetic across vectors and lengthens the chain.
  template <bool by_order>
  static Vector step(Vector same, Vector shifted, Vector xx) {
    return by_order ? rounded(rounded(shifted * xx) + same)
                    : rounded(rounded(same * xx) + shifted);
  }
  // Bitwise, in three register operations. SSE2 has no blend: seeing the
  // mask come from a comparison, gcc and clang turn the expression back
  // into a choice and make it lane by lane, through general registers and
  // conditional moves, which cost a masked step of 7 vectors 3 times a
  // plain one. The empty asm hides where the mask came from.
  static Vector select(Mask m, Vector a, Vector b) {
#if defined(__GNUC__) && defined(__SSE2__)
    __asm__("" : "+x"(m));
#endif
    return (Vector)((m & (Mask)a) | (~m & (Mask)b));
  }
};

}  // namespace

template <bool by_order>
void tile_in_pairs(const BandLayout& layout, const double* xs, int j0, int steps, int k,
                   int m, double* row, double* handoff) {
  tile_in_bands<PairLanes, by_order>(layout, xs, j0, steps, k, m, row, handoff);
}

template void tile_in_pairs<true>(const BandLayout&, const double*, int, int, int, int,
                                  double*, double*);
template void tile_in_pairs<false>(const BandLayout&, const double*, int, int, int, int,
                                   double*, double*);

}  // namespace calvorn

#endif
