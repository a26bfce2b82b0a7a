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

// A banded row keeps each band's slots in the order of its vectors: the band
// from slot a, of G vectors of L lanes, holds slot a + l G + g at a + g L + l,
// so that it loads and stores whole vectors, and its top band is padded to
// whole vectors. The doubles such a row needs (those past its top slot are
// padding, set to +0 before the sweep), and where its slot `slot` lies
// (slot 0 by order, in no band, stays where it is).
CALVORN_INTERNAL int banded_row_doubles(BandVectors vectors, int k, int m);
CALVORN_INTERNAL int banded_slot_position(BandVectors vectors, int k, int m, int slot);

// Steps j0 .. j0 + steps - 1 (steps at most band_tile_most_steps) of the
// sweep of e(k, n), m = n - k, over the whole banded row, xs[0..steps) their
// elements, where s[i] is slot i:
//   by order (k <= m): s[i] = e(i, j) for i = 0..k, slot p updated as
//     s[p] = fl(fl(s[p-1] * x) + s[p]);
//   by gap (m < k): s[d] = e(j - d, j) for d = 0..m, slot d updated as
//     s[d] = fl(fl(s[d] * x) + s[d-1]), slot 0 with + 0.0;
// each entry from the previous step's values, as symmetric_sum_kernel.h
// defines them, to the bit. Every slot of the row takes part from its first
// update to the last step at which it is needed; after that its content is
// unspecified. `handoff` is scratch of band_tile_steps doubles, 64-byte
// aligned (never touched for a row of one band).
template <bool by_order>
CALVORN_INTERNAL void banded_tile(BandVectors vectors, const double* xs, int j0,
                                  int steps, int k, int m, double* row, double* handoff);

// The same in pairs (band_pairs.cpp), in AVX2 quads (band_quads.cpp) and in
// AVX-512 octets (band_octets.cpp), the band engine (band_engine.h) built
// once for each.
template <bool by_order>
CALVORN_INTERNAL void tile_in_pairs(const double* xs, int j0, int steps, int k, int m,
                                    double* row, double* handoff);
template <bool by_order>
CALVORN_INTERNAL void tile_in_quads(const double* xs, int j0, int steps, int k, int m,
                                    double* row, double* handoff);
template <bool by_order>
CALVORN_INTERNAL void tile_in_octets(const double* xs, int j0, int steps, int k, int m,
                                     double* row, double* handoff);

}  // namespace calvorn

#endif
