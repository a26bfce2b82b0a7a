// What a lane file of the band engine writes around its lane type: the
// region of its instruction set, opened and closed by one pair of macros,
// and the entry that band_sweep.h declares.
//
// A lane file for an instruction set reads every header it needs first (this
// one, sum_plan.h, the standard library's), so that none of their inline
// code is built for that set and shared with the rest of the library; then
// CALVORN_ISA_BEGIN("avx2"), band_engine.h and vector_lanes.h, its lane
// type, CALVORN_ISA_END, and CALVORN_BAND_TILES(tile_in_..., its lanes) past
// the region. A lane file for no instruction set of its own (the pairs, the
// portable lanes) needs no region.
#ifndef CALVORN_LANE_FILE_H
#define CALVORN_LANE_FILE_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "band_sweep.h"
#include "rounded.h"
#include "sum/sum_plan.h"

#define CALVORN_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define CALVORN_ISA_BEGIN(isa) \
  CALVORN_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define CALVORN_ISA_END CALVORN_PRAGMA(clang attribute pop)
#else
#define CALVORN_ISA_BEGIN(isa) \
  CALVORN_PRAGMA(GCC push_options) CALVORN_PRAGMA(GCC target(isa))
#define CALVORN_ISA_END CALVORN_PRAGMA(GCC pop_options)
#endif

// The entry band_sweep.h declares, without a target and so defined past the
// region (a declaration built for another target would be another function
// to gcc, a version of it dispatched at run time), and both its builds.
#define CALVORN_BAND_TILES(entry, Lanes)                                             \
  namespace calvorn {                                                                \
  template <bool by_order>                                                           \
  void entry(const SumPlan& plan, const double* xs, int j0, int steps, double* row,  \
             double* handoff) {                                                      \
    tile_in_bands<Lanes, by_order>(plan, xs, j0, steps, row, handoff);               \
  }                                                                                  \
  template void entry<true>(const SumPlan&, const double*, int, int, double*, double*); \
  template void entry<false>(const SumPlan&, const double*, int, int, double*, double*); \
  }

#endif
