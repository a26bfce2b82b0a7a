// The band engine in portable quads (portable_lanes.h), for the kernel
// check alone: the library's build, without CALVORN_PORTABLE_LANES,
// compiles this file to nothing.
#include "sum/sum_plan.h"

#if defined(CALVORN_HAVE_PORTABLE_ROWS)

#include "band_engine.h"
#include "lane_file.h"
#include "portable_lanes.h"

namespace calvorn {
namespace {

typedef PortableLanes<4, LaneType::portable_quads> PortableQuadLanes;

}  // namespace
}  // namespace calvorn

CALVORN_BAND_TILES(tile_in_portable_quads, PortableQuadLanes)

#endif
