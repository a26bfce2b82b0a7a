// The band engine in AVX2 quads, compiled for AVX2 (lane_file.h says how)
// and run only where the caller found it (cpu_features.h).
#include "band_sweep.h"

#if defined(CALVORN_HAVE_AVX2_ROWS)

#include "lane_file.h"

CALVORN_ISA_BEGIN("avx2")

#include "band_engine.h"
#include "vector_lanes.h"

namespace calvorn {
namespace {

// In GNU vector extensions, as the pairs, rather than AVX intrinsics: their
// header took half a second of this file's four to compile, and gcc shifts
// a band's top vector with an insert and a shuffle where the intrinsics
// asked for a permute and a blend (lockstep rows of wide bands 2 to 4 %
// faster), and takes the blend's mask from the comparison as it is.
struct QuadLanes
    : VectorLanes<double_quad, long long __attribute__((vector_size(32))), 4> {
  template <bool by_order>
  static Vector step(Vector same, Vector shifted, Vector xx) {
    return by_order ? rounded_quad(shifted * xx) + same
                    : rounded_quad(same * xx) + shifted;
  }
  static Vector select(Mask m, Vector a, Vector b) { return m ? a : b; }
};

}  // namespace
}  // namespace calvorn

CALVORN_ISA_END

CALVORN_BAND_TILES(tile_in_quads, QuadLanes)

#endif
