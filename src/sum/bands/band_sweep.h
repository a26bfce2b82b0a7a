// Rows of the symmetric-sum sweep too wide for a few registers, swept in
// bands held in vector registers, as the plan (sum_plan.h) lays them out:
// the entry of each lane type, which its row of the plan's registry holds.
// No R objects.
#ifndef CALVORN_BAND_SWEEP_H
#define CALVORN_BAND_SWEEP_H

#include "visibility.h"

namespace calvorn {

struct SumPlan;

// Steps j0 .. j0 + steps - 1 (steps at most plan.tile_steps) of the sweep of
// e(k, n), m = n - k (plan.k, plan.m), over the whole banded row, xs[0..steps) their
// elements, where s[i] is slot i, laid out in the row as plan_banded_slot()
// says (sum_plan.h), its top band padded to plan.row_doubles with +0:
//   by order (k <= m): s[i] = e(i, j) for i = 0..k, slot p updated as
//     s[p] = fl(fl(s[p-1] * x) + s[p]);
//   by gap (m < k): s[d] = e(j - d, j) for d = 0..m, slot d updated as
//     s[d] = fl(fl(s[d] * x) + s[d-1]), slot 0 with + 0.0;
// each entry from the previous step's values, as symmetric_sum_kernel.h
// defines them, to the bit. Every slot of the row takes part from its first
// update to the last step at which it is needed; after that its content is
// unspecified. `handoff` is scratch of band_tile_steps doubles (never
// touched for a row of one band).
typedef void (*BandTile)(const SumPlan& plan, const double* xs, int j0, int steps,
                         double* row, double* handoff);

// That tile in pairs (band_pairs.cpp), AVX2 quads (band_quads.cpp), AVX-512
// octets (band_octets.cpp) and portable quads and octets
// (band_portable_quads.cpp, band_portable_octets.cpp): the band engine
// (band_engine.h) built once for each lane type, over the bands of
// plan.layout.
template <bool by_order>
CALVORN_INTERNAL void tile_in_pairs(const SumPlan& plan, const double* xs, int j0,
                                    int steps, double* row, double* handoff);
template <bool by_order>
CALVORN_INTERNAL void tile_in_quads(const SumPlan& plan, const double* xs, int j0,
                                    int steps, double* row, double* handoff);
template <bool by_order>
CALVORN_INTERNAL void tile_in_octets(const SumPlan& plan, const double* xs, int j0,
                                     int steps, double* row, double* handoff);
template <bool by_order>
CALVORN_INTERNAL void tile_in_portable_quads(const SumPlan& plan, const double* xs, int j0,
                                             int steps, double* row, double* handoff);
template <bool by_order>
CALVORN_INTERNAL void tile_in_portable_octets(const SumPlan& plan, const double* xs, int j0,
                                              int steps, double* row, double* handoff);

}  // namespace calvorn

#endif
