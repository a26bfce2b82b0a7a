// Rows of the symmetric-sum sweep too wide for a few registers, swept in
// bands held in vector registers. No R objects.
#ifndef CALVORN_BAND_SWEEP_H
#define CALVORN_BAND_SWEEP_H

#include "sum_plan.h"
#include "visibility.h"

namespace calvorn {

// The most steps of one tile, and so of the handoff array a caller provides.
constexpr int band_tile_steps = 2048;

// A count of steps that stands for "no limit": more than any block of a sum
// is cut to otherwise, and small enough that adding a tile to it cannot
// overflow an int.
constexpr int steps_without_limit = 1 << 30;

// The most steps of one tile of this row: band_tile_steps, or for a row of
// one band, which hands nothing up and so needs no handoff, any number
// (steps_without_limit). Such
// a row is best swept in as few tiles as the caller can give it: each tile
// starts and finishes its band's lagged lanes afresh.
CALVORN_INTERNAL int band_tile_most_steps(BandVectors vectors, int k, int m);

// Steps j0 .. j0 + steps - 1 (steps at most band_tile_most_steps) of the sweep of
// e(k, n), m = n - k, over the whole row, xs[0..steps) their elements:
//   by order (k <= m): row[i] = e(i, j) for i = 0..k, slot p updated as
//     row[p] = fl(fl(row[p-1] * x) + row[p]);
//   by gap (m < k): row[d] = e(j - d, j) for d = 0..m, slot d updated as
//     row[d] = fl(fl(row[d] * x) + row[d-1]), slot 0 with + 0.0;
// each entry from the previous step's values, as symmetric_sum_kernel.h
// defines them, to the bit. Every slot of the row takes part from its first
// update to the last step at which it is needed; after that its content is
// unspecified. `handoff` is scratch of band_tile_steps doubles, 32-byte
// aligned (never touched for a row of one band).
template <bool by_order>
CALVORN_INTERNAL void banded_tile(BandVectors vectors, const double* xs, int j0,
                                  int steps, int k, int m, double* row, double* handoff);

// The same in pairs (band_pairs.cpp) and in AVX2 quads (band_quads.cpp), the
// band engine (band_engine.h) built once for each.
template <bool by_order>
CALVORN_INTERNAL void tile_in_pairs(const double* xs, int j0, int steps, int k, int m,
                                    double* row, double* handoff);
template <bool by_order>
CALVORN_INTERNAL void tile_in_quads(const double* xs, int j0, int steps, int k, int m,
                                    double* row, double* handoff);

}  // namespace calvorn

#endif
