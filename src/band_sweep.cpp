#include "band_sweep.h"

#if defined(CALVORN_HAVE_BAND_SWEEP)

#include <algorithm>
#include <cstring>

#include "rounded.h"
#include "row_update.h"

// A row is cut into bands of slots, from the bottom up. Each band is held in
// vector registers and swept over all the steps of a tile that it takes part
// in; the one value a band needs from below at each step, the top slot of the
// band below at the step before, is handed up through memory: handoff[t]
// holds it for step j0 + t of the tile, and each band, reading it, leaves its
// own top slot there for the band above (the lowest band reads its constant
// neighbour, slot 0 or the + 0.0, in place). So the row costs no store and no
// reload per slot and step, only per band and step. Every entry is still
// formed from the same two operands, product rounded, then the sum.
//
// Each lane of a band's vectors holds a chunk of the band: with L lanes and
// G vectors, lane l holds the slots l * G .. l * G + G - 1, so vector g holds
// slot g of every chunk. The slot below each slot of vector g is then the
// same lane of vector g - 1, with no shuffle at all; only vector 0 takes each
// lane's neighbour from the lane below in vector G - 1 (one lane rotation a
// step), its lowest lane the value handed up. Shifting slots within each
// vector instead costs two lane-crossing shuffles a vector, which bound the
// sweep at over twice this one's time per entry (DESIGN.md has the figures
// behind this engine's choices).
//
// A band takes part in the steps of its window: by order, slot p is first
// updated at step p and needed until step p + m; by gap, slot d first at
// step d + 1 and needed until step d + k. In the band's first steps (its
// ramp) its upper slots wait for their first update: there each slot is
// masked until its turn, since a register step would form 0 * x, NaN for an
// infinite x, or by gap change the constant 1 such a slot holds (by order,
// a ramp of finite elements needs no masks: see tile_in_bands). Past its
// window a band stops; what it leaves for the band above there is never
// needed, since an entry no longer needed feeds only entries no longer
// needed.
//
// A band of fewer than about 12 vectors is bound by the latency of a step (a
// multiply and an add) rather than by the pipes, so the row is cut into as
// few bands as hold it at 13 vectors (which with the element and the wrapped
// neighbour fill the 16 vector registers of x86-64), all of one width but
// the top one.

namespace calvorn {
namespace {

// What a band reads from below and leaves for the band above, step s of its
// steps: below(s) is the slot under its lowest before step s (for the lowest
// band a constant, read in place: below_step 0), above[s] receives its top
// slot before step s. The top band hands nothing on: its `above` is null,
// and stays null from any step on, so that a tile of a row of one band,
// longer than the handoff array, forms no pointer past it.
struct Handoff {
  const double* below_slots;
  int below_step;
  double* above;
  double below(int s) const { return below_slots[s * below_step]; }
  // The same from step s on.
  Handoff after(int s) const {
    return {below_slots + s * below_step, below_step,
            above == nullptr ? nullptr : above + s};
  }
};

// A band's slots slots[0..width) held in `vectors` vectors of `lanes` lanes:
// lane l of vector g holds slot l * vectors + g (0.0 past the top: padding,
// never read by a real slot), and back. Each vector is built from scalar
// loads and taken apart into scalar stores, with no array between: a vector
// loaded from four scalar stores just made waits for them to reach the
// cache, and the old element loops with their bounds tests had cost a band
// of a 200-element sum a tenth of its time.
template <typename Vector, int lanes, int vectors>
__attribute__((always_inline)) inline void load_band(const double* slots, int width,
                                                     Vector (&v)[vectors]) {
  constexpr int all = lanes * vectors;
  double padded[all];
  if (width < all) {
    std::memcpy(padded, slots, sizeof(double) * width);
    std::memset(padded + width, 0, sizeof(double) * (all - width));
    slots = padded;
  }
#pragma GCC unroll 16
  for (int g = 0; g < vectors; ++g)
#pragma GCC unroll 4
    for (int l = 0; l < lanes; ++l) v[g][l] = slots[l * vectors + g];
}
template <typename Vector, int lanes, int vectors>
__attribute__((always_inline)) inline void store_band(const Vector (&v)[vectors],
                                                      int width, double* slots) {
  constexpr int all = lanes * vectors;
  double padded[all];
  double* const out = width < all ? padded : slots;
#pragma GCC unroll 16
  for (int g = 0; g < vectors; ++g)
#pragma GCC unroll 4
    for (int l = 0; l < lanes; ++l) out[l * vectors + g] = v[g][l];
  if (width < all) std::memcpy(slots, padded, sizeof(double) * width);
}

#if defined(CALVORN_HAVE_AVX2_ROWS)
// A band in quads whose lane l runs l * lag steps behind lane 0, as the
// lagged pairs below run lane 1. In lockstep, each step of a lane's lowest
// slot waits for the top slot of the lane below at the step before, so the
// loop through the lanes' wrap costs a multiply and an add of latency a step
// (by order; by gap the same loop runs beside each slot's own chain of a
// multiply and an add). Lagged, a lane takes that slot from lag iterations
// back. By order the loop then spans quads + lag iterations for quads
// multiplies and adds (a value climbs one quad an iteration, through the
// product), a store and a reload, so with a lag of quads + 3 a step costs
// about one add of latency (and at least 12 iterations of lag: with fewer,
// the reloads below wait for their stores). By gap a value climbs through
// the add alone, and an iteration takes each slot's own chain of a multiply
// and an add, twice as long, so the loop never binds and a lag of 6 at any
// width gives the stores the same time (a longer lag would only add masked
// iterations below, up to 1.7 % of a row): a step costs about that chain's
// multiply and add. In the first and the last 3 lag iterations some lanes
// have no step: they are masked, and keep their slots. Each entry is still
// formed from the same two operands; only independent entries change order.
//
// What a lane needs from the lane below is what that lane held lag
// iterations before, so both it and the lanes' elements are passed on
// through memory with no shuffle: each iteration stores a quad one double
// above where it is read back lag iterations later, the lowest lane's part
// of that reload coming from a double set once (the constant below the band)
// or set for that iteration (its element). A store is read back only long
// after it is done, so no reload waits on a store it covers only in part.
// The ring's slots: more than the largest lag, and each whole turn of it is
// unrolled. By gap the lag is 6, and a ring of 8 halves that code.
constexpr int lag_quad_ring(bool by_order) { return by_order ? 16 : 8; }

// Lane 0's value from below is set this many iterations before it is read.
constexpr int lag_below_ahead = 4;

constexpr int quad_lag(int quads, bool by_order) {
  return !by_order ? 6 : quads + 3 > 12 ? quads + 3 : 12;
}
static_assert(quad_lag(lagged_lone_quads_most_vectors, true) < lag_quad_ring(true) &&
                  quad_lag(lagged_lone_quads_most_vectors, false) < lag_quad_ring(false),
              "the ring holds a lag");

struct alignas(64) LagSlot {
  double d[8];
};

// Iteration t, which uses the ring slots of `slot` (t or, in an unrolled
// block, t's place in it: a constant). With hand_off, handoff.above[s]
// receives the band's top slot (lane 3's) before its step s. Lane 0 reads
// handoff.below(t), set in its ring slot a few iterations before it is read;
// a constant below (the lowest band's) is in every ring slot from the start,
// and the branch that skips setting it again is taken the same way every
// time.
template <int quads, bool by_order, bool hand_off, bool masked, bool near_end>
__attribute__((target("avx2"), always_inline)) inline void lagged_quad_step(
    const double* xs, int steps, int t, int slot, __m256d (&v)[quads], LagSlot* tops,
    LagSlot* elements, const Handoff& handoff) {
  constexpr int lag = quad_lag(quads, by_order);
  constexpr int ring = lag_quad_ring(by_order), mask = ring - 1;
  // {x[t], x[t - lag], x[t - 2 lag], x[t - 3 lag]}, and the same lag
  // iterations on
  const __m256d xx = _mm256_loadu_pd(elements[slot & mask].d + 3);
  _mm256_store_pd(elements[(slot + lag) & mask].d + 4, xx);
  elements[(slot + lag) & mask].d[3] =
      xs[near_end ? std::min(t + lag, steps - 1) : t + lag];
  // {below the band, the tops of lanes 0, 1, 2 lag iterations back}
  if (handoff.below_step != 0)
    tops[(slot + lag_below_ahead - lag) & mask].d[3] = handoff.below(
        near_end ? std::min(t + lag_below_ahead, steps - 1) : t + lag_below_ahead);
  const __m256d below = _mm256_loadu_pd(tops[(slot - lag) & mask].d + 3);
  _mm256_store_pd(tops[slot & mask].d + 4, v[quads - 1]);
  if (hand_off && (!masked || t >= 3 * lag))
    handoff.above[t - 3 * lag] = tops[slot & mask].d[7];
  if (masked) {
    // the step each lane is at, and whether it has one
    const __m256d at =
        _mm256_sub_pd(_mm256_set1_pd(t), _mm256_set_pd(3 * lag, 2 * lag, lag, 0));
    const __m256d active =
        _mm256_and_pd(_mm256_cmp_pd(at, _mm256_setzero_pd(), _CMP_GE_OQ),
                      _mm256_cmp_pd(at, _mm256_set1_pd(steps), _CMP_LT_OQ));
#pragma GCC unroll 16
    for (int q = quads - 1; q >= 0; --q)
      v[q] = _mm256_blendv_pd(
          v[q], quad_from<by_order>(v[q], q > 0 ? v[q - 1] : below, xx), active);
  } else {
#pragma GCC unroll 16
    for (int q = quads - 1; q >= 0; --q)
      v[q] = quad_from<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
  }
}

// `steps` steps (at least lagged_lone_quads_fewest_steps) of a band, held in v[] as
// band_in_quads holds it.
template <int quads, bool by_order, bool hand_off>
__attribute__((target("avx2"), always_inline)) inline void lagged_quads(
    const double* xs, int steps, __m256d (&v)[quads], const Handoff& handoff) {
  constexpr int lag = quad_lag(quads, by_order);
  constexpr int ring = lag_quad_ring(by_order), mask = ring - 1;
  LagSlot tops[ring], elements[ring];
  // Lanes without a step read these too, and are masked: defined values.
  for (int u = 0; u < ring; ++u) {
    tops[u].d[3] = handoff.below(0);
    _mm256_store_pd(tops[u].d + 4, v[quads - 1]);
    elements[u].d[3] = xs[std::min(u, steps - 1)];
    _mm256_store_pd(elements[u].d + 4, _mm256_set1_pd(xs[0]));
  }
  for (int u = 0; u < lag_below_ahead; ++u)
    tops[(u - lag) & mask].d[3] = handoff.below(u);
  int t = 0;
  for (; t < 3 * lag; ++t)
    lagged_quad_step<quads, by_order, hand_off, true, true>(xs, steps, t, t, v, tops,
                                                            elements, handoff);
  for (; t % ring != 0 && t + lag < steps; ++t)
    lagged_quad_step<quads, by_order, hand_off, false, false>(xs, steps, t, t, v, tops,
                                                              elements, handoff);
  // Whole turns of the ring, unrolled, so that every slot's address is a
  // constant: the index arithmetic had bound the step.
  for (; t + ring + lag <= steps; t += ring) {
    const Handoff from_here = handoff.after(t);
#pragma GCC unroll 16
    for (int i = 0; i < ring; ++i)
      lagged_quad_step<quads, by_order, hand_off, false, false>(
          xs + t, steps, i, i, v, tops, elements, from_here);
  }
  for (; t < steps; ++t)
    lagged_quad_step<quads, by_order, hand_off, false, true>(xs, steps, t, t, v, tops,
                                                             elements, handoff);
  for (; t < steps + 3 * lag; ++t)
    lagged_quad_step<quads, by_order, hand_off, true, true>(xs, steps, t, t, v, tops,
                                                            elements, handoff);
}

// `steps` steps of a band of `width` slots (at most 4 * quads) starting at
// slots[0], xs[0] the first step's element. With hand_off (a full band,
// width == 4 * quads) handoff.above[s] receives the band's top slot before
// step s. In the first `ramp` steps only the slots at most `reached` + s
// above the band's lowest take part in step s.
template <int quads, bool by_order, bool hand_off>
__attribute__((target("avx2"))) void band_in_quads(const double* xs, int steps, int ramp,
                                                   int reached, double* slots, int width,
                                                   Handoff handoff) {
  // Every loop over the quads is unrolled, so that gcc keeps v[] in
  // registers for any number of quads (otherwise, at 7, it kept them on the
  // stack and the sweep ran three times slower).
  __m256d v[quads];
  load_band<__m256d, 4, quads>(slots, width, v);
  // Each step starts from `below`, {handed up, top of chunk 0, top of chunk
  // 1, top of chunk 2}, made from the step's starting values, and hands its
  // own top slot on. The ramp and the rest have loops of their own: the
  // masks in the main loop cost it a quarter of its speed.
  for (int s = 0; s < ramp; ++s) {
    const __m256d xx = _mm256_set1_pd(xs[s]);
    const __m256d below = _mm256_blend_pd(_mm256_permute4x64_pd(v[quads - 1], 0x90),
                                          _mm256_set1_pd(handoff.below(s)), 0x1);
    if (hand_off)
      _mm_storeh_pd(handoff.above + s, _mm256_extractf128_pd(v[quads - 1], 1));
    const __m256d limit = _mm256_set1_pd(reached + s);
#pragma GCC unroll 16
    for (int q = quads - 1; q >= 0; --q) {
      const __m256d offsets = _mm256_set_pd(3 * quads + q, 2 * quads + q, quads + q, q);
      const __m256d next = quad_from<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
      v[q] = _mm256_blendv_pd(v[q], next, _mm256_cmp_pd(offsets, limit, _CMP_LE_OQ));
    }
  }
  // A band runs its lanes lagged as the plan's thresholds say (sum_plan.h):
  // a row of one band (the lowest, reading a constant, and the top, handing
  // nothing on) of few enough quads, and by order every band of a wider
  // row within its range of quads, each over enough steps past its ramp
  // to repay the lanes' start and finish.
  const bool alone = !hand_off && handoff.below_step == 0;
  const bool lagged = alone ? quads <= lagged_lone_quads_most_vectors &&
                                  steps - ramp >= lagged_lone_quads_fewest_steps
                            : quads >= lagged_band_quads_fewest_vectors &&
                                  quads <= lagged_band_quads_most_vectors &&
                                  steps - ramp >= lagged_band_quads_fewest_steps;
  if ((by_order || alone) && lagged) {
    lagged_quads<quads, by_order, hand_off>(xs + ramp, steps - ramp, v,
                                            handoff.after(ramp));
  } else {
    for (int s = ramp; s < steps; ++s) {
      const __m256d xx = _mm256_set1_pd(xs[s]);
      const __m256d below = _mm256_blend_pd(_mm256_permute4x64_pd(v[quads - 1], 0x90),
                                            _mm256_set1_pd(handoff.below(s)), 0x1);
      if (hand_off)
        _mm_storeh_pd(handoff.above + s, _mm256_extractf128_pd(v[quads - 1], 1));
#pragma GCC unroll 16
      for (int q = quads - 1; q >= 0; --q)
        v[q] = quad_from<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
    }
  }
  store_band<__m256d, 4, quads>(v, width, slots);
}
#endif

typedef long long mask_pair __attribute__((vector_size(16)));

// Bands of pairs by order whose lane 1 runs `lag` steps behind lane 0. In a
// band whose lanes keep step, each step of lane 1's lowest slot waits for
// lane 0's top slot of the step before, so a band of G vectors has a loop of
// G multiplies and adds plus a shuffle per G steps: a multiply and an add of
// latency a step, however wide the band. Lagged, lane 1 takes that slot from
// lag + 1 iterations back (a store and a load of one double), the loop spans
// G + lag + 1 iterations, and from lag = G + 2 a step costs no more than its
// add (or the instructions it issues). Each entry is still formed from the
// same two operands; only independent entries change order. It pays up to a
// number of vectors the plan names, past which the instructions, not the
// latency, bound the step. (Inlined into the band: out of line, on a 64-byte
// boundary, it lost its gain.)
constexpr int lag_pair_ring = 32;  // more than the largest lag + 1

template <int pairs, bool by_order, bool hand_off, bool lane0_on, bool lane1_on>
__attribute__((always_inline)) inline void lagged_pair_step(const double* xs, int steps,
                                                            int lag, int t,
                                                            double_pair (&v)[pairs],
                                                            const Handoff& handoff,
                                                            double* ring) {
  // Lanes with no step this iteration (lane 1 in the first lag iterations,
  // lane 0 in the last) read any element in range and keep their slots.
  const double_pair xx = {xs[lane0_on ? t : steps - 1], xs[lane1_on ? t - lag : 0]};
  const double_pair below = {lane0_on ? handoff.below(t) : 0.0,
                             ring[(t - lag - 1) & (lag_pair_ring - 1)]};
  if (hand_off && lane1_on) handoff.above[t - lag] = v[pairs - 1][1];
#pragma GCC unroll 16
  for (int q = pairs - 1; q >= 0; --q) {
    const double_pair updated = pair_from<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
    if (lane0_on && lane1_on)
      v[q] = updated;
    else if (lane0_on)
      v[q] = double_pair{updated[0], v[q][1]};
    else
      v[q] = double_pair{v[q][0], updated[1]};
  }
  ring[t & (lag_pair_ring - 1)] = v[pairs - 1][0];
}

// `steps` steps (at least 4 lag) of a band of pairs, lane 1 lagged.
template <int pairs, bool by_order, bool hand_off>
__attribute__((always_inline)) inline void lagged_pairs(const double* xs, int steps,
                                                        int lag, double_pair (&v)[pairs],
                                                        const Handoff handoff) {
  double ring[lag_pair_ring];
  for (int u = -lag - 1; u < 0; ++u) ring[u & (lag_pair_ring - 1)] = v[pairs - 1][0];
  int t = 0;
  for (; t < lag; ++t)
    lagged_pair_step<pairs, by_order, hand_off, true, false>(xs, steps, lag, t, v,
                                                             handoff, ring);
  for (; t < steps; ++t)
    lagged_pair_step<pairs, by_order, hand_off, true, true>(xs, steps, lag, t, v, handoff,
                                                            ring);
  for (; t < steps + lag; ++t)
    lagged_pair_step<pairs, by_order, hand_off, false, true>(xs, steps, lag, t, v,
                                                             handoff, ring);
}

// The same band in pairs: lane 0 holds the slots 0 .. pairs - 1, lane 1 the
// slots pairs .. 2 pairs - 1.
template <int pairs, bool by_order, bool hand_off>
void band_in_pairs(const double* xs, int steps, int ramp, int reached, double* slots,
                   int width, Handoff handoff) {
  double_pair v[pairs];
  load_band<double_pair, 2, pairs>(slots, width, v);
  for (int s = 0; s < ramp; ++s) {
    const double_pair xx = {xs[s], xs[s]}, handed = {handoff.below(s), handoff.below(s)};
    const double_pair below = shift_in(handed, v[pairs - 1]);  // {handed, top of chunk 0}
    if (hand_off) handoff.above[s] = v[pairs - 1][1];
    const double_pair limit = {double(reached + s), double(reached + s)};
#pragma GCC unroll 16
    for (int q = pairs - 1; q >= 0; --q) {
      const double_pair offsets = {double(q), double(pairs + q)};
      const mask_pair taking_part = offsets <= limit;
      const double_pair updated = pair_from<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
      v[q] = (double_pair)((taking_part & (mask_pair)updated) |
                           (~taking_part & (mask_pair)v[q]));
    }
  }
  constexpr int lag = pairs + 2;
  if (by_order && pairs <= lagged_pairs_most_vectors && steps - ramp >= 4 * lag) {
    lagged_pairs<pairs, by_order, hand_off>(xs + ramp, steps - ramp, lag, v,
                                            handoff.after(ramp));
  } else {
    for (int s = ramp; s < steps; ++s) {
      const double_pair xx = {xs[s], xs[s]},
                        handed = {handoff.below(s), handoff.below(s)};
      const double_pair below = shift_in(handed, v[pairs - 1]);
      if (hand_off) handoff.above[s] = v[pairs - 1][1];
#pragma GCC unroll 16
      for (int q = pairs - 1; q >= 0; --q)
        v[q] = pair_from<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
    }
  }
  store_band<double_pair, 2, pairs>(v, width, slots);
}

// A row of b >= 2 bands has more than 13 (b - 1) vectors of slots, so each of
// its full bands (those below the top one, which hand their top slot on)
// holds more than 13 (b - 1) / b, at least 7: no full band is narrower, and
// none is built.
constexpr int full_band_vectors_fewest = (band_vectors_most + 2) / 2;

// A band's sweep for a number of vectors known only at run time: full bands
// hand their top slot on, the top band (any width) does not.
template <int lanes, bool by_order, bool hand_off, int vectors = band_vectors_most>
struct Band {
  static void run(int g, const double* xs, int steps, int ramp, int reached,
                  double* slots, int width, Handoff handoff) {
    if (g != vectors)
      return Band<lanes, by_order, hand_off, vectors - 1>::run(
          g, xs, steps, ramp, reached, slots, width, handoff);
#if defined(CALVORN_HAVE_AVX2_ROWS)
    if (lanes == 4)
      return band_in_quads<vectors, by_order, hand_off>(xs, steps, ramp, reached, slots,
                                                        width, handoff);
#endif
    band_in_pairs<vectors, by_order, hand_off>(xs, steps, ramp, reached, slots, width,
                                               handoff);
  }
};
template <int lanes, bool by_order, bool hand_off>
struct Band<lanes, by_order, hand_off, 0> {
  static void run(int, const double*, int, int, int, double*, int, Handoff) {}
};
template <int lanes, bool by_order>
struct Band<lanes, by_order, true, full_band_vectors_fewest - 1> {
  static void run(int, const double*, int, int, int, double*, int, Handoff) {}
};

// True when every one of xs[0..count) is finite: x - x is then +0, and NaN
// for an infinity or a NaN. Four running sums, so that the check costs about
// an add's latency per four elements.
inline bool all_finite(const double* xs, int count) {
  double_pair low = {0.0, 0.0}, high = {0.0, 0.0};
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    double_pair a, b;
    std::memcpy(&a, xs + i, sizeof a);
    std::memcpy(&b, xs + i + 2, sizeof b);
    low += a - a;
    high += b - b;
  }
  double rest = 0.0;
  for (; i < count; ++i) rest += xs[i] - xs[i];
  const double_pair both = low + high;
  return both[0] + both[1] + rest == 0.0;
}

// The bands a row of `width` slots is cut into.
inline int bands_of_row(int lanes, int width) {
  return (width + lanes * band_vectors_most - 1) / (lanes * band_vectors_most);
}

template <int lanes, bool by_order>
void tile_in_bands(const double* xs, int j0, int steps, int k, int m, double* row,
                   double* handoff) {
  const int lowest = by_order ? 1 : 0, top = by_order ? k : m;
  const int lag = by_order ? 0 : 1;    // a slot's first update comes this late
  const int reach = by_order ? m : k;  // and it is needed this long after its slot
  const int j1 = j0 + steps - 1;
  const int width = top - lowest + 1;
  const int bands = bands_of_row(lanes, width);
  const int vectors =
      (width + lanes * bands - 1) / (lanes * bands);  // but the top band's
  const int band_slots = lanes * vectors;
  // Below the lowest band: slot 0 (by order e(0, j) = 1), or nothing (by gap
  // the recursion's + 0.0), a constant read in place of a handoff.
  const double below_lowest = by_order ? 1.0 : 0.0;
  // What a band leaves in the handoff before its window is never read: every
  // band above it starts later still.
  for (int a = lowest; a <= top; a += band_slots) {
    const int b = std::min(top, a + band_slots - 1);
    const int start = a + lag, steady = b + lag, end = b + reach;
    if (j1 < start) break;  // this band and all above it wait for later steps
    const int from = std::max(j0, start), to = std::min(j1, end);
    if (from <= to) {
      const int t = from - j0;
      // the ramp's steps in this tile; one begun in an earlier tile goes on
      // from the slots it had reached
      int ramp = std::max(0, std::min(to, steady - 1) - from + 1);
      // By order, a slot not yet reached holds +0, and so does the slot below
      // it at the step before; a register step forms fl(+-0 * x) + +0 = +0
      // there for every finite x. So a ramp whose elements are all finite
      // needs no masks, which cost a small sum a quarter of its time.
      if (by_order && ramp > 0 && all_finite(xs + t, ramp)) ramp = 0;
      // t is within the handoff array but for a row of one band, whose tile
      // may be longer; such a band is the lowest and the top, and reads and
      // leaves nothing there.
      double* const above = b == top ? nullptr : handoff + t;
      const Handoff band_handoff =
          a == lowest ? Handoff{&below_lowest, 0, above} : Handoff{handoff + t, 1, above};
      if (b == top)
        Band<lanes, by_order, false>::run((b - a + lanes) / lanes, xs + t, to - from + 1,
                                          ramp, from - start, row + a, b - a + 1,
                                          band_handoff);
      else
        Band<lanes, by_order, true>::run(vectors, xs + t, to - from + 1, ramp,
                                         from - start, row + a, band_slots, band_handoff);
    }
    if (b == top) break;  // no band above reads a handoff
    // The step just past the window still reads the band's last top slot
    // (slot b + 1 is needed one step longer than slot b); later ones read
    // nothing that is needed, and get +0 (all zero bits), which no step is
    // slow on.
    if (end + 1 >= j0 && end + 1 <= j1) handoff[end + 1 - j0] = row[b];
    const int zero_from = std::max(j0, end + 2);
    if (zero_from <= j1)
      std::memset(handoff + (zero_from - j0), 0, sizeof(double) * (j1 - zero_from + 1));
  }
}

}  // namespace

namespace {

// The lanes of the vectors a row's bands are swept in: quads only where
// AVX2 rows are built, pairs otherwise.
int band_lanes(BandVectors vectors) {
#if defined(CALVORN_HAVE_AVX2_ROWS)
  if (vectors == BandVectors::quads) return 4;
#endif
  (void)vectors;
  return 2;
}

}  // namespace

int band_tile_most_steps(BandVectors vectors, int k, int m) {
  const int width = k <= m ? k : m + 1;  // slots 1..k by order, 0..m by gap
  return bands_of_row(band_lanes(vectors), width) == 1 ? steps_without_limit
                                                       : band_tile_steps;
}

template <bool by_order>
void banded_tile(BandVectors vectors, const double* xs, int j0, int steps, int k, int m,
                 double* row, double* handoff) {
#if defined(CALVORN_HAVE_AVX2_ROWS)
  if (band_lanes(vectors) == 4)
    return tile_in_bands<4, by_order>(xs, j0, steps, k, m, row, handoff);
#endif
  (void)vectors;  // without AVX2 rows, every band is in pairs
  tile_in_bands<2, by_order>(xs, j0, steps, k, m, row, handoff);
}

template void banded_tile<true>(BandVectors, const double*, int, int, int, int, double*,
                                double*);
template void banded_tile<false>(BandVectors, const double*, int, int, int, int, double*,
                                 double*);

}  // namespace calvorn

#endif
