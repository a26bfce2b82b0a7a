// The band engine in AVX-512 octets, compiled for AVX-512F (lane_file.h
// says how) and run only where the caller found it (cpu_features.h).
#include "band_sweep.h"

#if defined(CALVORN_HAVE_AVX512_ROWS)

#include "lane_file.h"

CALVORN_ISA_BEGIN("avx512f")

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

}  // namespace
}  // namespace calvorn

CALVORN_ISA_END

CALVORN_BAND_TILES(tile_in_octets, OctetLanes)

#endif
