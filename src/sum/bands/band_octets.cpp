// The band engine in AVX-512 octets, compiled for AVX-512F (lane_file.h
// says how) and run only where the caller found it (cpu_features.h).
#include "sum/sum_plan.h"

#if defined(CALVORN_HAVE_AVX512_ROWS)

#include "lane_file.h"

CALVORN_ISA_BEGIN("avx512f")

#include "band_engine.h"
#include "vector_lanes.h"

namespace calvorn {
namespace {

typedef WideLanes<double_octet, long long __attribute__((vector_size(64))), LaneType::octets>
    OctetLanes;

}  // namespace
}  // namespace calvorn

CALVORN_ISA_END

CALVORN_BAND_TILES(tile_in_octets, OctetLanes)

#endif
