#include "band_sweep.h"

#if defined(CALVORN_HAVE_BAND_SWEEP)

namespace calvorn {
namespace {

// The lanes of the vectors a row's bands are swept in: octets and quads only
// where their rows are built, pairs otherwise.
int band_lanes(BandVectors vectors) {
#if defined(CALVORN_HAVE_AVX512_ROWS)
  if (vectors == BandVectors::octets) return 8;
#endif
#if defined(CALVORN_HAVE_AVX2_ROWS)
  if (vectors == BandVectors::quads) return 4;
#endif
  (void)vectors;
  return 2;
}

// The bands of the row of e(k, m + k): slots 1..k by order, 0..m by gap.
BandLayout row_bands(BandVectors vectors, int k, int m) {
  return k <= m ? plan_bands(band_lanes(vectors), true, k)
                : plan_bands(band_lanes(vectors), false, m + 1);
}

}  // namespace

int band_tile_most_steps(BandVectors vectors, int k, int m) {
  return row_bands(vectors, k, m).bands == 1 ? steps_without_limit : band_tile_steps;
}

int banded_row_doubles(BandVectors vectors, int k, int m) {
  const BandLayout layout = row_bands(vectors, k, m);
  const int lowest = k <= m ? 1 : 0;
  return lowest + band_lanes(vectors) * (layout.bands * layout.vectors + layout.wider);
}

int banded_slot_position(BandVectors vectors, int k, int m, int slot) {
  const BandLayout layout = row_bands(vectors, k, m);
  const int lanes = band_lanes(vectors);
  int a = k <= m ? 1 : 0;
  if (slot < a) return slot;
  for (int band = 0;; ++band) {
    const int g = layout.vectors + (band < layout.wider ? 1 : 0);
    if (slot < a + lanes * g || band == layout.bands - 1) {
      const int offset = slot - a;
      return a + offset % g * lanes + offset / g;
    }
    a += lanes * g;
  }
}

template <bool by_order>
void banded_tile(BandVectors vectors, const double* xs, int j0, int steps, int k, int m,
                 double* row, double* handoff) {
#if defined(CALVORN_HAVE_AVX512_ROWS)
  if (band_lanes(vectors) == 8)
    return tile_in_octets<by_order>(xs, j0, steps, k, m, row, handoff);
#endif
#if defined(CALVORN_HAVE_AVX2_ROWS)
  if (band_lanes(vectors) == 4)
    return tile_in_quads<by_order>(xs, j0, steps, k, m, row, handoff);
#endif
  (void)vectors;  // without AVX2 rows, every band is in pairs
  tile_in_pairs<by_order>(xs, j0, steps, k, m, row, handoff);
}

template void banded_tile<true>(BandVectors, const double*, int, int, int, int, double*,
                                double*);
template void banded_tile<false>(BandVectors, const double*, int, int, int, int, double*,
                                 double*);

}  // namespace calvorn

#endif
