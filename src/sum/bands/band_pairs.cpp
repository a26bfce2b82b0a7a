// The band engine in pairs: SSE2 on x86-64, NEON on arm64, the compiler's
// own lowering elsewhere.
#include "sum/sum_plan.h"

#if defined(CALVORN_HAVE_BAND_SWEEP)

#include "band_engine.h"
#include "lane_file.h"
#include "vector_lanes.h"

namespace calvorn {
namespace {

struct PairLanes
    : VectorLanes<double_pair, long long __attribute__((vector_size(16))), LaneType::pairs> {
  // The outer rounded() changes no value; without it gcc recombines the
  // pairs' arithmetic across vectors and lengthens the chain.
  template <bool by_order>
  static Vector step(Vector same, Vector shifted, Vector xx) {
    return rounded(VectorLanes::step<by_order>(same, shifted, xx));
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
}  // namespace calvorn

CALVORN_BAND_TILES(tile_in_pairs, PairLanes)

#endif
