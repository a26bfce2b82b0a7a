/*
 * Hands a tile of sweep steps to the engine build that matches plan.lane_type, with the arguments
 * passed through unchanged.
 */
#include "band_sweep.h"

#if defined(CALVORN_HAVE_BAND_SWEEP)

namespace calvorn {

template <bool by_order>
void banded_tile(const SumPlan& plan, const double* xs, int j0, int steps, double* row,
                 double* handoff) {
  switch (plan.lane_type) {
#if defined(CALVORN_HAVE_AVX512_ROWS)
    case LaneType::octets:
      return tile_in_octets<by_order>(plan, xs, j0, steps, row, handoff);
#endif
#if defined(CALVORN_HAVE_AVX2_ROWS)
    case LaneType::quads:
      return tile_in_quads<by_order>(plan, xs, j0, steps, row, handoff);
#endif
    default:  // pairs, and every band where no wider ones are built
      return tile_in_pairs<by_order>(plan, xs, j0, steps, row, handoff);
  }
}

// The template's body is visible in this file alone, so both step orders are instantiated here for
// callers elsewhere to link to.
template void banded_tile<true>(const SumPlan&, const double*, int, int, double*, double*);
template void banded_tile<false>(const SumPlan&, const double*, int, int, double*, double*);

}  // namespace calvorn

#endif
