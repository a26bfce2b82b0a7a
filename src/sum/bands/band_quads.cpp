// The band engine in AVX2 quads, compiled for AVX2 (lane_file.h says how)
// and run only where the caller found it (cpu_features.h).
#include "sum/sum_plan.h"

#if defined(CALVORN_HAVE_AVX2_ROWS)

#include "lane_file.h"

CALVORN_ISA_BEGIN("avx2")

#include "band_engine.h"
#include "vector_lanes.h"

namespace calvorn {
namespace {

typedef WideLanes<double_quad, long long __attribute__((vector_size(32))), LaneType::quads>
    QuadLanes;

}  // namespace
}  // namespace calvorn

CALVORN_ISA_END

CALVORN_BAND_TILES(tile_in_quads, QuadLanes)

#endif
