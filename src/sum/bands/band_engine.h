// The band engine: one sweep of a row cut into bands, each held in vector
// registers, written once over a lane type and built once per lane type, by
// band_pairs.cpp (two lanes: SSE2, NEON), band_quads.cpp (four: AVX2) and
// band_octets.cpp (eight: AVX-512F).
// Everything here has internal linkage, so that one lane type's build of a
// helper can never stand in for another's at link time.
//
// A row is cut into bands of slots, from the bottom up (plan_bands). Each
// band is swept over all the steps of a tile that it takes part in; the one
// value a band needs from below at each step, the top slot of the band below
// at the step before, is handed up through memory: handoff[t] holds it for
// step j0 + t of the tile, and each band, reading it, leaves its own top slot
// there for the band above (the lowest band reads its constant neighbour,
// slot 0 or the + 0.0, in place). So the row costs no store and no reload per
// slot and step, only per band and step. Every entry is still formed from the
// same two operands, product rounded, then the sum.
//
// Each lane of a band's vectors holds a chunk of the band: with L lanes and
// G vectors, lane l holds the slots l * G .. l * G + G - 1, so vector g holds
// slot g of every chunk. The slot below each slot of vector g is then the
// same lane of vector g - 1, with no shuffle at all; only vector 0 takes each
// lane's neighbour from the lane below in vector G - 1, its lowest lane the
// value handed up (DESIGN.md has the figures behind this layout).
//
// A band takes part in the steps of its window: by order, slot p is first
// updated at step p and needed until step p + m; by gap, slot d first at
// step d + 1 and needed until step d + k. In the band's first steps (its
// ramp) its upper slots wait for their first update: there each slot is
// masked until its turn, since a register step would form 0 * x, NaN for an
// infinite x, or by gap change the constant 1 such a slot holds. By order,
// a ramp of finite elements needs no masks, and tile_in_bands steps one
// with an infinity or a NaN in memory: only by gap does a band's sweep run
// a ramp of its own. Past its
// window a band stops; what it leaves for the band above there is never
// needed, since an entry no longer needed feeds only entries no longer
// needed.
//
// A lane type gives the engine its vectors and the few operations that
// differ between them:
//   lanes, Vector, Mask           doubles per vector, a vector, a lane choice
//   splat(x), load(p), store(p, v), lane_index()    ({0, 1, .., lanes - 1})
//   step<by_order>(same, shifted, x)   an entry from its two operands: the
//                                      product rounded, then the sum
//   shift_in(below, top)          {below, top[0], .., top[lanes - 2]}
//   top_lane(v)                   v[lanes - 1]
//   up_to(v, b)                   the lanes where v <= b
//   select(mask, a, b)            a where mask, b elsewhere
#ifndef CALVORN_BAND_ENGINE_H
#define CALVORN_BAND_ENGINE_H

#include <algorithm>
#include <cstring>

#include "band_sweep.h"
#include "rounded.h"
#include "sum/sum_plan.h"

namespace calvorn {
namespace {

// What a band reads from below and leaves for the band above, step s of its
// steps: below(s) is the slot under its lowest before step s (for the lowest
// band a constant, read in place: below_step 0), hand_up(s, top) leaves its
// top slot before step s. The top band hands nothing on: it leaves every
// top slot in one double that nothing reads (above_step 0), so that a tile
// of a row of one band, longer than the handoff array, forms no pointer past
// it, and no step tests for it.
struct Handoff {
  const double* below_slots;
  int below_step;
  double* above;
  int above_step;
  double below(int s) const { return below_slots[s * below_step]; }
  void hand_up(int s, double top) const { above[s * above_step] = top; }
  // The same from step s on.
  Handoff after(int s) const {
    return {below_slots + s * below_step, below_step, above + s * above_step, above_step};
  }
};

// One band's part of a tile: `steps` steps from xs[0], over the band's
// vectors from slots[0]. In the first `ramp` steps only the slots at most
// `reached` + s above the band's lowest take part in step s (by order the
// band's sweep is given none: see tile_in_bands). `lagged`: the plan runs
// its lanes lagged past the ramp.
struct BandWork {
  const double* xs;
  int steps;
  int ramp;
  int reached;
  double* slots;
  Handoff handoff;
  bool lagged;
};

// A band's slots held in `vectors` vectors, loaded from the banded row and
// stored back (plan_banded_slot() in sum_plan.h): vector g is
// slots[g L .. g L + L).
template <typename Lanes, int vectors>
__attribute__((always_inline)) inline void load_band(const double* slots,
                                                     typename Lanes::Vector (&v)[vectors]) {
#pragma GCC unroll 32
  for (int g = 0; g < vectors; ++g) v[g] = Lanes::load(slots + g * Lanes::lanes);
}
template <typename Lanes, int vectors>
__attribute__((always_inline)) inline void store_band(
    const typename Lanes::Vector (&v)[vectors], double* slots) {
#pragma GCC unroll 32
  for (int g = 0; g < vectors; ++g) Lanes::store(slots + g * Lanes::lanes, v[g]);
}

// One step of every vector of the band, from the top down, vector 0 from
// `below`.
template <typename Lanes, int vectors, bool by_order>
__attribute__((always_inline)) inline void step_band(typename Lanes::Vector (&v)[vectors],
                                                     typename Lanes::Vector below,
                                                     typename Lanes::Vector xx) {
#pragma GCC unroll 32
  for (int q = vectors - 1; q >= 0; --q)
    v[q] = Lanes::template step<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
}

// The ramp's steps, each slot masked until its turn, and then the steps in
// lockstep: each starts from {handed up, top of chunk 0, .., top of chunk
// L - 2}, made from the step's starting values, and hands its own top slot
// on (`hands_up`: to a band above). Each has a loop of its own: the masks
// in the main loop would cost it a quarter of its speed.
template <typename Lanes, int vectors, bool by_order>
__attribute__((always_inline)) inline void ramp_steps(typename Lanes::Vector (&v)[vectors],
                                                      const BandWork& w) {
  typedef typename Lanes::Vector Vector;
  const Vector chunk_base = Lanes::lane_index() * Lanes::splat(vectors);
  for (int s = 0; s < w.ramp; ++s) {
    const Vector xx = Lanes::splat(w.xs[s]);
    const Vector below = Lanes::shift_in(w.handoff.below(s), v[vectors - 1]);
    w.handoff.hand_up(s, Lanes::top_lane(v[vectors - 1]));
    const double limit = w.reached + s;
#pragma GCC unroll 32
    for (int q = vectors - 1; q >= 0; --q) {
      const Vector next =
          Lanes::template step<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
      v[q] = Lanes::select(Lanes::up_to(chunk_base + Lanes::splat(q), limit), next, v[q]);
    }
  }
}
template <typename Lanes, int vectors, bool by_order, bool hands_up>
__attribute__((always_inline)) inline void lockstep_steps(
    typename Lanes::Vector (&v)[vectors], const BandWork& w) {
  for (int s = w.ramp; s < w.steps; ++s) {
    const typename Lanes::Vector below =
        Lanes::shift_in(w.handoff.below(s), v[vectors - 1]);
    if (hands_up) w.handoff.hand_up(s, Lanes::top_lane(v[vectors - 1]));
    step_band<Lanes, vectors, by_order>(v, below, Lanes::splat(w.xs[s]));
  }
}

// Lagged lanes: lane l of the band runs l * lag steps behind lane 0. In
// lockstep, each step of a lane's lowest slot waits for the top slot of the
// lane below at the step before, so the loop through the lanes' wrap costs a
// multiply and an add of latency a step (by order; by gap the same loop runs
// beside each slot's own chain of a multiply and an add). Lagged, a lane
// takes that slot from lag iterations back. By order the loop then spans
// vectors + lag iterations for `vectors` multiplies and adds (a value climbs
// one vector an iteration, through the product), a store and a reload, so
// with a lag of vectors + 3 a step costs about one add of latency (and at
// least 12 iterations of lag: with fewer, the reloads below wait for their
// stores; a band of at most 4 vectors, whose iterations are the shortest,
// lags 14, which makes its long rows faster: DESIGN.md). By gap a value
// climbs through the add alone, and an iteration takes each slot's own
// chain of a multiply and an add, twice as long, so the loop never binds
// and a lag of 6 at any width gives the stores the same time: a step costs
// about that chain's multiply and add. In the first and the last (L - 1) lag
// iterations some lanes have no step: they are masked, and keep their slots.
// Each entry is still formed from the same two operands; only independent
// entries change order.
//
// What a lane needs from the lane below is what that lane held lag
// iterations before, so both it and the lanes' elements are passed on
// through memory with no shuffle: each iteration stores a vector one double
// above where it is read back lag iterations later, the lowest lane's part
// of that reload coming from a double set for that iteration (the value
// from below, or its element). A store is read back only long after it is
// done, so no reload waits on a store it covers only in part.
constexpr int lane_lag(int vectors, bool by_order) {
  return !by_order ? 6 : vectors <= 4 ? 14 : vectors + 3 > 12 ? vectors + 3 : 12;
}

// Lane 0's value from below is set this many iterations before it is read.
constexpr int lag_below_ahead = 4;

// The slots that pass values on, one an iteration, in a ring: iteration t
// reads its slot and the one lag back, and writes the one lag ahead. Each
// holds the band's top vector at top[L..2L) and the value coming into lane 0
// just below it, at top[L - 1], and likewise the lanes' elements; aligned to
// its size, so that no reload crosses a cache line. The ring holds more
// slots than the largest lag, and the steady iterations run in whole turns
// of it, unrolled, so that every slot's address is a constant: the index
// arithmetic had bound the step. By gap the lag is 6, and a ring of 8 halves
// that code.
constexpr int lag_ring(bool by_order) { return by_order ? 16 : 8; }
static_assert(lane_lag(std::max(lagged_lone_quads_most_vectors(true),
                               lagged_band_quads_most_vectors),
                      true) < lag_ring(true) &&
                  lane_lag(lagged_lone_quads_most_vectors(false), false) < lag_ring(false),
              "the ring holds a lag");

// The ring's set-up and the masked steps at the start read ahead unclamped:
// a band lags only over more steps than its lanes' spread and a lag (the
// ring holds fewer), by every threshold plan_band_lagged() can apply.
static_assert(std::min({lagged_lone_fewest_steps,
                        lagged_lone_fewest_steps_per_vector *
                            (lagged_lone_steps_by_width_from_vectors - 3),
                        lagged_lone_widest_quads_fewest_steps, lagged_quads_fewest_steps_by_gap,
                        lagged_band_fewest_steps}) > 4 * lane_lag(band_vectors_most, true),
              "a lagged band's start reads no element past its steps");

template <int lanes>
struct alignas(16 * lanes) LagSlot {
  double top[2 * lanes];
  double element[2 * lanes];
};

// How an iteration reads the element and the value from below that it sets
// ahead for lane 0: as they are (t + lag < steps), clamped to the last step
// (near the end), or the last step's (t >= steps, where lane 0 has no more
// steps and they only need to be defined).
enum class ReadsAhead { within, clamped, last };

// Iteration t, whose ring slot is `slot` (t or, in an unrolled turn, t's
// place in it: a constant); `masked`: only the lanes in `active` step.
template <typename Lanes, int vectors, bool by_order, bool masked, ReadsAhead reads>
__attribute__((always_inline)) inline void lagged_step(
    const double* xs, int steps, int t, int slot, LagSlot<Lanes::lanes>* ring,
    typename Lanes::Vector (&v)[vectors], const Handoff& handoff, bool hands_up,
    typename Lanes::Mask active = typename Lanes::Mask()) {
  typedef typename Lanes::Vector Vector;
  constexpr int lanes = Lanes::lanes, lag = lane_lag(vectors, by_order);
  constexpr int mask = lag_ring(by_order) - 1;
  constexpr int spread = (lanes - 1) * lag;  // how far the top lane runs behind
  LagSlot<lanes>& here = ring[slot & mask];
  LagSlot<lanes>& ahead = ring[(slot + lag) & mask];
  // {x[t], x[t - lag], ..}, and the same lag iterations on
  const Vector xx = Lanes::load(here.element + lanes - 1);
  Lanes::store(ahead.element + lanes, xx);
  const auto ahead_step = [&](int later) {
    return reads == ReadsAhead::within    ? t + later
           : reads == ReadsAhead::clamped ? std::min(t + later, steps - 1)
                                          : steps - 1;
  };
  ahead.element[lanes - 1] = xs[ahead_step(lag)];
  // {below the band, the tops of lanes 0 .. L - 2 lag iterations back}; a
  // constant below (the lowest band's) is in every slot from the start, and
  // the branch that skips setting it again goes the same way every time (a
  // band that lags only alone has no other)
  if (plan_band_may_lag_in_row(Lanes::type, by_order, vectors) && handoff.below_step != 0)
    ring[(slot + lag_below_ahead - lag) & mask].top[lanes - 1] = handoff.below(
        ahead_step(lag_below_ahead));
  const Vector below = Lanes::load(ring[(slot - lag) & mask].top + lanes - 1);
  Lanes::store(here.top + lanes, v[vectors - 1]);
  if (hands_up && (!masked || t >= spread))
    handoff.hand_up(t - spread, here.top[2 * lanes - 1]);
  if (masked) {
#pragma GCC unroll 32
    for (int q = vectors - 1; q >= 0; --q)
      v[q] = Lanes::select(
          active, Lanes::template step<by_order>(v[q], q > 0 ? v[q - 1] : below, xx), v[q]);
  } else {
    step_band<Lanes, vectors, by_order>(v, below, xx);
  }
}

// `steps` steps of a band in lagged lanes, from v[] and back; `hands_up`:
// the band hands its top slot up to another. The unrolled turns hand up
// nothing themselves: when a turn ends, the ring still holds the top lane's
// top slot of each of its iterations, and a move for each hands those on,
// so that one turn serves the bands that hand up and those that do not, at
// a test a turn (the single and masked steps test at each step). Built
// twice, with the hand-up in every step and without, the turns made the
// library much larger; handing up after the turn is no slower, and lagged
// bands of quads in a wider row run faster (DESIGN.md).
template <typename Lanes, int vectors, bool by_order>
__attribute__((always_inline)) inline void lagged_steps(const double* xs, int steps,
                                                        typename Lanes::Vector (&v)[vectors],
                                                        const Handoff& handoff, bool hands_up) {
  constexpr int lanes = Lanes::lanes, lag = lane_lag(vectors, by_order);
  constexpr int ring_slots = lag_ring(by_order), mask = ring_slots - 1;
  constexpr int spread = (lanes - 1) * lag;
  // Iteration t has ring slot t + first, so that the turns start as soon as
  // every lane has its steps: no single steps are needed to reach a turn's
  // first slot (a loop, and its copy of the step, fewer).
  constexpr int first = -spread & mask;
  LagSlot<lanes> ring[ring_slots];
  // Lanes without a step read these too, and are masked: defined values.
  for (int u = 0; u < ring_slots; ++u) {
    LagSlot<lanes>& slot = ring[(u + first) & mask];
    slot.top[lanes - 1] = handoff.below(0);
    Lanes::store(slot.top + lanes, v[vectors - 1]);
    slot.element[lanes - 1] = xs[u];
    Lanes::store(slot.element + lanes, Lanes::splat(xs[0]));
  }
  for (int u = 0; u < lag_below_ahead; ++u)
    ring[(u + first - lag) & mask].top[lanes - 1] = handoff.below(u);
  // Lane l has its steps from iteration l lag to steps - 1 + l lag. The
  // masked iterations count, in doubles, how far each lane is from its
  // first step (at the start) or at which step it is (at the end), so that
  // a lane's mask is one comparison: a mask made from the iteration each
  // time, by a conversion and two comparisons, had made a masked iteration
  // of a narrow band cost three of a turn's.
  typedef typename Lanes::Vector Vector;
  const Vector one = Lanes::splat(1.0), lane_lags = Lanes::lane_index() * Lanes::splat(lag);
  int t = 0;
  for (Vector to_first = lane_lags; t < spread; ++t, to_first = to_first - one)
    lagged_step<Lanes, vectors, by_order, true, ReadsAhead::within>(
        xs, steps, t, t + first, ring, v, handoff, hands_up, Lanes::up_to(to_first, 0.0));
  for (; t + ring_slots + lag <= steps; t += ring_slots) {
    const Handoff from_here = handoff.after(t);
#pragma GCC unroll 32
    for (int u = 0; u < ring_slots; ++u)
      lagged_step<Lanes, vectors, by_order, false, ReadsAhead::within>(xs + t, steps, u, u,
                                                                       ring, v, from_here,
                                                                       false);
    // Iteration t + u left its top lane's top slot in slot u. The empty asm
    // makes the moves read the ring: gcc would otherwise take each value
    // from the register it was stored from, and hold 16 of them through the
    // turn, spilling the band's own.
    if (hands_up) {
      asm("" ::: "memory");
      double* up = from_here.above - spread * from_here.above_step;
#pragma GCC unroll 32
      for (int u = 0; u < ring_slots; ++u, up += from_here.above_step)
        *up = ring[u].top[2 * lanes - 1];
    }
  }
  // By gap the masked steps of the end also take those after the last turn:
  // its sweeps lag only over long tiles, where those few steps cost next to
  // nothing, and each sweep holds a copy of the step fewer.
  if (by_order)
    for (; t < steps; ++t)
      lagged_step<Lanes, vectors, by_order, false, ReadsAhead::clamped>(
          xs, steps, t, t + first, ring, v, handoff, hands_up);
  // (by order the end starts at t = steps, by gap where the turns end)
  constexpr ReadsAhead end_reads = by_order ? ReadsAhead::last : ReadsAhead::clamped;
  for (Vector at = Lanes::splat(t) - lane_lags; t < steps + spread; ++t, at = at + one)
    lagged_step<Lanes, vectors, by_order, true, end_reads>(
        xs, steps, t, t + first, ring, v, handoff, hands_up, Lanes::up_to(at, steps - 1));
}

// One band's part of a tile, in `vectors` vectors.
template <typename Lanes, int vectors, bool by_order>
void sweep_band(const BandWork& w) {
  typename Lanes::Vector v[vectors];
  load_band<Lanes, vectors>(w.slots, v);
  if (!by_order) ramp_steps<Lanes, vectors, by_order>(v, w);
  // The lockstep steps are built with and without handing up where both can
  // happen: a test per step, or a store to a double that nothing reads,
  // slowed the sweeps that do not hand up (DESIGN.md).
  // The lagged steps hand up after each turn, and need no second build.
  constexpr bool may_hand_up =
      vectors >= band_vectors_fewest_in_row(lane_row(Lanes::type).most_band_vectors);
  const bool hands_up = may_hand_up && w.handoff.above_step != 0;
  const Handoff past_ramp = w.handoff.after(w.ramp);
  if (plan_band_may_lag(Lanes::type, by_order, vectors) && w.lagged)
    lagged_steps<Lanes, vectors, by_order>(
        w.xs + w.ramp, w.steps - w.ramp, v, past_ramp,
        plan_band_may_lag_in_row(Lanes::type, by_order, vectors) && hands_up);
  else if (hands_up)
    lockstep_steps<Lanes, vectors, by_order, may_hand_up>(v, w);
  else
    lockstep_steps<Lanes, vectors, by_order, false>(v, w);
  store_band<Lanes, vectors>(v, w.slots);
}

// A sweep that may lag is built as a function of its own: gcc inlines the
// narrower ones into tile_in_bands, where the lagged pairs of 7 and 8
// vectors ran slower (DESIGN.md).
template <typename Lanes, int vectors, bool by_order>
__attribute__((noinline)) void sweep_band_apart(const BandWork& w) {
  sweep_band<Lanes, vectors, by_order>(w);
}

// The band's sweep for a number of vectors known only at run time, built
// for every number the plan can give (band_vectors_fewest up to the lanes'
// most_band_vectors). Every loop over a band's vectors is unrolled whole
// (unroll 32), so that its vectors live in registers.
template <typename Lanes, bool by_order,
          int vectors = lane_row(Lanes::type).most_band_vectors>
struct BandOfVectors {
  static void run(int g, const BandWork& w) {
    if (g < vectors && vectors > band_vectors_fewest(Lanes::type, by_order))
      return BandOfVectors<Lanes, by_order,
                           (vectors > band_vectors_fewest(Lanes::type, by_order)
                                ? vectors - 1
                                : vectors)>::run(g, w);
    if (plan_band_may_lag(Lanes::type, by_order, vectors))
      sweep_band_apart<Lanes, vectors, by_order>(w);
    else
      sweep_band<Lanes, vectors, by_order>(w);
  }
};

// By order, the ramp of a band whose elements are not all finite, in the
// banded row in memory, slot by slot: slot l G + g of a band of G vectors
// lies at g L + l, the one below it at (g - 1) L + l, or for g = 0 at the
// top of the chunk below, (G - 1) L + l - 1. Each step updates the slots it
// reaches from the top down, each from the values before the step, masked
// as ramp_steps masks them. It hands nothing up: the band above starts
// past this band's ramp. Only a ramp with an infinity or a NaN comes here
// (tile_in_bands), so that the sweeps by order are built with no ramp of
// their own (less code: DESIGN.md); slot by slot, a ramp costs such a band
// a few microseconds, against a sum of thousands of steps.
template <typename Lanes>
__attribute__((noinline)) void ramp_in_memory(const BandWork& w, int vectors) {
  constexpr int lanes = Lanes::lanes;
  for (int s = 0; s < w.ramp; ++s) {
    const double x = w.xs[s], from_below = w.handoff.below(s);
    const int reached = w.reached + s;  // the highest slot of the band this step updates
    for (int l = lanes - 1; l >= 0; --l)
      for (int g = vectors - 1; g >= 0; --g) {
        if (l * vectors + g > reached) continue;
        const double below = g > 0   ? w.slots[(g - 1) * lanes + l]
                             : l > 0 ? w.slots[(vectors - 1) * lanes + l - 1]
                                     : from_below;
        double& same = w.slots[g * lanes + l];
        same = rounded(product_then_sum(below, x, same));
      }
  }
}

// True when every one of xs[0..count) is finite: x - x is then +0, and NaN
// for an infinity or a NaN. Four running sums, so that the check costs about
// an add's latency per four elements.
inline bool all_finite(const double* xs, int count) {
  double low = 0.0, high = 0.0, low2 = 0.0, high2 = 0.0;
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    low += xs[i] - xs[i];
    high += xs[i + 1] - xs[i + 1];
    low2 += xs[i + 2] - xs[i + 2];
    high2 += xs[i + 3] - xs[i + 3];
  }
  double rest = 0.0;
  for (; i < count; ++i) rest += xs[i] - xs[i];
  return low + high + low2 + high2 + rest == 0.0;
}

// Steps j0 .. j0 + steps - 1 of the row, band by band from the bottom up, as
// banded_tile (band_sweep.h) says, over the bands the plan laid out.
template <typename Lanes, bool by_order>
void tile_in_bands(const SumPlan& plan, const double* xs, int j0, int steps, double* row,
                   double* handoff) {
  constexpr int lanes = Lanes::lanes;
  const BandLayout& layout = plan.layout;
  const int k = plan.k, m = plan.m, top = plan.top;
  const int lowest = by_order ? 1 : 0;
  const int late = by_order ? 0 : 1;   // a slot's first update comes this late
  const int reach = by_order ? m : k;  // and it is needed this long after its slot
  const int j1 = j0 + steps - 1;
  // Below the lowest band: slot 0 (by order e(0, j) = 1), or nothing (by gap
  // the recursion's + 0.0), a constant read in place of a handoff.
  const double below_lowest = by_order ? 1.0 : 0.0;
  double unread;  // what the top band hands up
  // What a band leaves in the handoff before its window is never read: every
  // band above it starts later still.
  for (int band = 0, a = lowest; band < layout.bands; ++band) {
    const int vectors = layout.vectors_per_band + (band < layout.wider ? 1 : 0);
    const bool top_band = band == layout.bands - 1;
    const int b = top_band ? top : a + lanes * vectors - 1;
    const int start = a + late, steady = b + late, end = b + reach;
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
      // needs no masks, which cost a small sum a quarter of its time; one
      // with an infinity or a NaN is stepped in memory before the sweep.
      if (by_order && ramp > 0 && all_finite(xs + t, ramp)) ramp = 0;
      // t is within the handoff array but for a row of one band, whose tile
      // may be longer; such a band is the lowest and the top, and reads and
      // leaves nothing there.
      const Handoff band_handoff{band == 0 ? &below_lowest : handoff + t, band == 0 ? 0 : 1,
                                 top_band ? &unread : handoff + t, top_band ? 0 : 1};
      const int band_steps = to - from + 1;
      const bool lagged =
          plan_band_lagged(Lanes::type, by_order, layout.bands == 1, vectors, band_steps - ramp);
      BandWork work{xs + t, band_steps, ramp, from - start, row + a, band_handoff, lagged};
      if (by_order && ramp > 0) {
        ramp_in_memory<Lanes>(work, vectors);
        work = {xs + t + ramp, band_steps - ramp, 0, 0, row + a, band_handoff.after(ramp),
                lagged};
      }
      BandOfVectors<Lanes, by_order>::run(vectors, work);
    }
    if (top_band) break;  // no band above reads a handoff
    // The step just past the window still reads the band's last top slot
    // (slot b + 1 is needed one step longer than slot b); later ones read
    // nothing that is needed, and get +0 (all zero bits), which no step is
    // slow on.
    if (end + 1 >= j0 && end + 1 <= j1) handoff[end + 1 - j0] = row[b];
    const int zero_from = std::max(j0, end + 2);
    if (zero_from <= j1)
      std::memset(handoff + (zero_from - j0), 0, sizeof(double) * (j1 - zero_from + 1));
    a = b + 1;
  }
}

}  // namespace
}  // namespace calvorn

#endif
