#include "symmetric_sum_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "cpu_features.h"
#include "rounded.h"
#include "row_update.h"

// The recursion re-evaluates shared subproblems (2 B(n+1, k) - 1 calls) and
// nests n + 1 frames deep, so it is evaluated here as a table instead. Write
// m = n - k. e(k, n) needs exactly the e(i, j) with 0 <= i <= k and
// 0 <= j - i <= m, a (k+1) x (m+1) grid. Sweeping it one element x[j-1] at a
// time, each entry of step j needs two entries of step j - 1, so one row of
// min(k, m) + 1 values, updated in place from the top down, is the whole
// state. Every entry is formed exactly as the recursion forms it: the product
// of the same two operands rounded to double, then the same sum rounded, so
// the result carries the recursion's bits.

namespace calvorn {
namespace {

#if defined(__GNUC__)
typedef long long index_pair __attribute__((vector_size(16)));

// {below[1], current[0]}: the pair's slots shifted up by one, the slot below
// coming in. One shuffle in registers: built from its elements, gcc goes
// through the stack and stalls on the reload.
inline double_pair shift_in(double_pair below, double_pair current) {
#if defined(__clang__)
  return __builtin_shufflevector(below, current, 1, 2);
#else
  return __builtin_shuffle(below, current, index_pair{1, 2});
#endif
}
#endif

// Once every step updates the same slots (the steady part of the sweep), a
// narrow row is held in registers for the rest of it, so a step costs one
// multiply and one add of latency instead of a store and a reload per slot.
// Slots below the needed range are then updated too, which is harmless: no
// needed entry reads them (e(i, j) with j - i <= m reads only such entries).
// Up to 12 slots go in scalar registers, up to 24 in pairs, and with AVX2 up
// to 44 in quads.
constexpr int scalar_register_width = 12;
constexpr int pair_register_width = 24;

// Each sweep below takes the elements of `steps` consecutive steps, xs[0] the
// first, loads the row, runs them and stores the row back, so a long sum can
// be fed and polled a block of steps at a time.
template <int width, bool by_order>
void steady_in_scalars(const double* xs, int steps, double* row) {
  double r[width + 1];
  for (int p = 0; p <= width; ++p) r[p] = row[p];
  for (int s = 0; s < steps; ++s) {
    const double xj = xs[s];
#pragma GCC unroll 16
    for (int p = width; p >= 1; --p)
      // The outer rounded() changes no value; it keeps gcc's -O2 SLP pass from
      // packing pairs of these scalars, which lengthens the chain threefold.
      r[p] = rounded(by_order ? rounded(r[p - 1] * xj) + r[p]
                              : rounded(r[p] * xj) + r[p - 1]);
    if (!by_order) r[0] = rounded(r[0] * xj) + 0.0;
  }
  for (int p = 0; p <= width; ++p) row[p] = r[p];
}

#if defined(__GNUC__)
// Rows of 13 to 24 slots, two to a register. The neighbour operand of a pair
// is built from it and the pair below with one shuffle. Lanes above the row's
// top slot are padding: they read real slots but nothing reads them.
template <int pairs, bool by_order>
void steady_in_pairs(const double* xs, int steps, int width, double* row) {
  double_pair v[pairs];
  for (int q = 0; q < pairs; ++q) {
    const int p = 2 * q;
    v[q] = double_pair{row[p], p + 1 <= width ? row[p + 1] : 0.0};
  }
  for (int s = 0; s < steps; ++s) {
    const double xj = xs[s];
    const double_pair xx = {xj, xj};
#pragma GCC unroll 16
    for (int q = pairs - 1; q >= 0; --q) {
      // Below pair 0 there is nothing: by gap that is the recursion's +0.0;
      // by order, slot 0's own lane is left to drift and the constant 1 it
      // stands for is shifted in, which keeps slot 0 off the dependency chain.
      const double_pair shifted = q > 0      ? shift_in(v[q - 1], v[q])
                                  : by_order ? double_pair{0.0, 1.0}
                                             : shift_in(double_pair{0.0, 0.0}, v[q]);
      v[q] = by_order ? rounded(rounded(shifted * xx) + v[q])
                      : rounded(rounded(v[q] * xx) + shifted);
    }
  }
  for (int q = 0; q < pairs; ++q) {
    const int p = 2 * q;
    row[p] = v[q][0];
    if (p + 1 <= width) row[p + 1] = v[q][1];
  }
  if (by_order) row[0] = 1.0;
}
#endif

#if defined(CALVORN_HAVE_AVX2_ROWS)
// Rows of 25 to 44 slots, four to an AVX register, as steady_in_pairs does
// with two. By order, slot 0's lane drifts and the constant 1 is put in its
// place in the operand that reads it.
template <int quads, bool by_order>
__attribute__((target("avx2"))) void steady_in_quads(const double* xs, int steps, int width,
                                                     double* row) {
  alignas(32) double padded[4 * quads];
  for (int p = 0; p < 4 * quads; ++p) padded[p] = p <= width ? row[p] : 0.0;
  __m256d v[quads];
  for (int q = 0; q < quads; ++q) v[q] = _mm256_load_pd(padded + 4 * q);
  const __m256d zero = _mm256_setzero_pd(),
                one_in_slot_0 = _mm256_set_pd(0.0, 0.0, 1.0, 0.0);
  for (int s = 0; s < steps; ++s) {
    const __m256d xx = _mm256_set1_pd(xs[s]);
#pragma GCC unroll 16
    for (int q = quads - 1; q >= 0; --q) {
      __m256d shifted = shifted_down(q > 0 ? v[q - 1] : zero, v[q]);
      if (by_order && q == 0) shifted = _mm256_blend_pd(shifted, one_in_slot_0, 0x2);
      v[q] = quad_from<by_order>(v[q], shifted, xx);
    }
  }
  for (int q = 0; q < quads; ++q) _mm256_store_pd(padded + 4 * q, v[q]);
  for (int p = 0; p <= width; ++p) row[p] = padded[p];
  if (by_order) row[0] = 1.0;
}

constexpr int quad_register_width = 44;

template <bool by_order, int quads = (quad_register_width + 4) / 4>
struct QuadSweep {
  static bool run(const double* xs, int w, int steps, double* row) {
    if ((w + 4) / 4 != quads)
      return QuadSweep<by_order, quads - 1>::run(xs, w, steps, row);
    steady_in_quads<quads, by_order>(xs, steps, w, row);
    return true;
  }
};
template <bool by_order>
struct QuadSweep<by_order, (pair_register_width + 4) / 4 - 1> {
  static bool run(const double*, int, int, double*) { return false; }
};

// Rows too wide for the registers are cut into bands of band_slots slots
// (the top band narrower), from the bottom up. Each band is held in AVX
// registers and swept over all the steps of a tile that it takes part in;
// the one value a band needs from below at each step, the top slot of the
// band below at the step before, is handed up through memory: handoff[t]
// holds it for step j0 + t of the tile, and each band, reading it, leaves its
// own top slot there for the band above. So the row costs no store and no
// reload per slot and step, only per band and step. Every entry is still
// formed from the same two operands, product rounded, then the sum.
//
// A band takes part in the steps of its window: by order, slot p is first
// updated at step p and needed until step p + m; by gap, slot d first at
// step d + 1 and needed until step d + k. The first steps of a band, while
// its upper slots still wait for their first update (the ramp), are made in
// memory, slot by slot, so that no slot is touched early: a register step
// there would form 0 * x, which is NaN for an infinite x. Past its window a
// band stops; what it leaves for the band above there is never needed, since
// an entry no longer needed feeds only entries no longer needed.
//
// A band of fewer than about 12 quads is bound by the latency of a step (a
// multiply and an add) rather than by the pipes, so the row is cut into as
// few bands as hold it at 13 quads (52 slots, which with the element and the
// wrapped neighbour fill the 16 AVX registers), all of one width but the top
// one.
constexpr int band_quads_most = 13;
constexpr int band_tile_steps = 2048;

// `steps` steps of a band of `width` slots (at most 4 * quads) starting at
// slots[0], xs[0] the first step's element. With hand_off (a full band,
// width == 4 * quads) handoff[s] is replaced by the band's top slot before
// step s. The first `ramp` steps are (the rest of) the band's ramp: at step
// s only the slots at most `reached` + s above the lowest take part; the
// others keep their values, exactly (a register step there would
// form 0 * x, which is NaN for an infinite x, or change by gap the constant 1
// a slot holds until its first update).
//
// Each lane holds a chunk of the band: lane l the slots l * quads ..
// l * quads + quads - 1, so quad q holds slot q of every chunk. The slot
// below each slot of quad q is then the same lane of quad q - 1, with no
// shuffle at all; only quad 0 takes each lane's neighbour from the lane
// below in quad quads - 1 (one lane rotation a step), and its lowest lane
// the value handed up from the band below. Shifting within a quad instead
// costs two lane-crossing shuffles a quad, which bound the sweep at over
// twice this one's time per entry (measured on AMD Zen 3).
template <int quads, bool by_order, bool hand_off>
__attribute__((target("avx2"))) void band_in_quads(const double* xs, int steps, int ramp,
                                                   int reached, double* slots, int width,
                                                   double* handoff) {
  alignas(32) double chunks[4 * quads];
  for (int q = 0; q < quads; ++q)
    for (int l = 0; l < 4; ++l) {
      const int p = l * quads + q;
      chunks[4 * q + l] = p < width ? slots[p] : 0.0;  // past the top: padding, never read
    }
  // Every loop over the quads is unrolled, so that gcc keeps v[] in
  // registers for any number of quads (otherwise, at 7, it kept them on the
  // stack and the sweep ran three times slower).
  __m256d v[quads];
#pragma GCC unroll 16
  for (int q = 0; q < quads; ++q) v[q] = _mm256_load_pd(chunks + 4 * q);
  // Each step starts from `below`, {handed up, top of chunk 0, top of chunk
  // 1, top of chunk 2}, made from the step's starting values, and hands its
  // own top slot on. The ramp and the rest have loops of their own: the
  // masks in the main loop cost it a quarter of its speed.
  for (int s = 0; s < ramp; ++s) {
    const __m256d xx = _mm256_set1_pd(xs[s]);
    const __m256d below = _mm256_blend_pd(_mm256_permute4x64_pd(v[quads - 1], 0x90),
                                          _mm256_set1_pd(handoff[s]), 0x1);
    if (hand_off) _mm_storeh_pd(handoff + s, _mm256_extractf128_pd(v[quads - 1], 1));
    // the slots at most reached + s above the band's lowest take part
    const __m256d limit = _mm256_set1_pd(reached + s);
#pragma GCC unroll 16
    for (int q = quads - 1; q >= 0; --q) {
      const __m256d offsets = _mm256_set_pd(3 * quads + q, 2 * quads + q, quads + q, q);
      const __m256d next = quad_from<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
      v[q] = _mm256_blendv_pd(v[q], next, _mm256_cmp_pd(offsets, limit, _CMP_LE_OQ));
    }
  }
  for (int s = ramp; s < steps; ++s) {
    const __m256d xx = _mm256_set1_pd(xs[s]);
    const __m256d below = _mm256_blend_pd(_mm256_permute4x64_pd(v[quads - 1], 0x90),
                                          _mm256_set1_pd(handoff[s]), 0x1);
    if (hand_off) _mm_storeh_pd(handoff + s, _mm256_extractf128_pd(v[quads - 1], 1));
#pragma GCC unroll 16
    for (int q = quads - 1; q >= 0; --q)
      v[q] = quad_from<by_order>(v[q], q > 0 ? v[q - 1] : below, xx);
  }
#pragma GCC unroll 16
  for (int q = 0; q < quads; ++q) _mm256_store_pd(chunks + 4 * q, v[q]);
  for (int q = 0; q < quads; ++q)
    for (int l = 0; l < 4; ++l) {
      const int p = l * quads + q;
      if (p < width) slots[p] = chunks[4 * q + l];
    }
}

// A band's sweep for a number of quads known only at run time: full bands
// hand their top slot on, the top band (any width) does not.
template <bool by_order, bool hand_off, int quads = band_quads_most>
struct Band {
  static void run(int q, const double* xs, int steps, int ramp, int reached, double* slots,
                  int width, double* handoff) {
    if (q != quads)
      return Band<by_order, hand_off, quads - 1>::run(q, xs, steps, ramp, reached, slots, width,
                                                      handoff);
    band_in_quads<quads, by_order, hand_off>(xs, steps, ramp, reached, slots, width, handoff);
  }
};
template <bool by_order, bool hand_off>
struct Band<by_order, hand_off, 0> {
  static void run(int, const double*, int, int, int, double*, int, double*) {}
};

// The top band (b == top, any width) or a full one.
template <bool by_order>
inline void run_band(bool is_top, int quads, const double* xs, int steps, int ramp, int reached,
                     double* slots, int width, double* handoff) {
  if (is_top)
    Band<by_order, false>::run((width + 3) / 4, xs, steps, ramp, reached, slots, width, handoff);
  else
    Band<by_order, true>::run(quads, xs, steps, ramp, reached, slots, 4 * quads, handoff);
}

// One tile: steps j0 .. j0 + steps - 1 (at most band_tile_steps) over every
// band, elements xs[0..steps).
template <bool by_order>
void banded_tile(const double* xs, int j0, int steps, int k, int m, double* row,
                 double* handoff) {
  const int lowest = by_order ? 1 : 0, top = by_order ? k : m;
  const int lag = by_order ? 0 : 1;       // a slot's first update comes this late
  const int reach = by_order ? m : k;     // and it is needed this long after its slot
  const int j1 = j0 + steps - 1;
  const int width = top - lowest + 1;
  const int bands = (width + 4 * band_quads_most - 1) / (4 * band_quads_most);
  const int quads = (width + 4 * bands - 1) / (4 * bands);  // of every band but the top
  const int band_slots = 4 * quads;
  // Below the first band: slot 0 (by order e(0, j) = 1), or nothing (by gap
  // the recursion's + 0.0).
  std::fill(handoff, handoff + steps, by_order ? 1.0 : 0.0);
  for (int a = lowest; a <= top; a += band_slots) {
    const int b = std::min(top, a + band_slots - 1);
    const int start = a + lag, steady = b + lag, end = b + reach;
    if (j1 < start) break;  // this band and all above it wait for later steps
    // Before its window the band's top slot keeps its starting value.
    for (int j = j0; j <= j1 && j < start; ++j) handoff[j - j0] = row[b];
    // Its window, the ramp first, in registers.
    const int from = std::max(j0, start), to = std::min(j1, end);
    if (from <= to) {
      const int t = from - j0;
      // the ramp's steps in this tile; one begun in an earlier tile goes on
      // from the slots it had reached
      const int ramp = std::max(0, std::min(to, steady - 1) - from + 1);
      run_band<by_order>(b == top, quads, xs + t, to - from + 1, ramp, from - start, row + a,
                         b - a + 1, handoff + t);
    }
    // The step just past the window still reads the band's last top slot
    // (needed: slot b + 1 is needed one step longer than slot b); later ones
    // read nothing that is needed.
    for (int j = std::max(j0, end + 1); j <= j1; ++j) handoff[j - j0] = j == end + 1 ? row[b] : 0.0;
  }
}
#endif

// Picks the register sweep for a width known only at run time; false when
// the row is too wide for registers.
template <bool by_order, int width = scalar_register_width>
struct ScalarSweep {
  static bool run(const double* xs, int w, int steps, double* row) {
    if (w != width) return ScalarSweep<by_order, width - 1>::run(xs, w, steps, row);
    steady_in_scalars<width, by_order>(xs, steps, row);
    return true;
  }
};
template <bool by_order>
struct ScalarSweep<by_order, -1> {
  static bool run(const double*, int, int, double*) { return false; }
};

template <bool by_order, int pairs = (pair_register_width + 2) / 2>
struct PairSweep {
  static bool run(const double* xs, int w, int steps, double* row) {
#if defined(__GNUC__)
    if ((w + 2) / 2 != pairs)
      return PairSweep<by_order, pairs - 1>::run(xs, w, steps, row);
    steady_in_pairs<pairs, by_order>(xs, steps, w, row);
    return true;
#else
    return false;
#endif
  }
};
template <bool by_order>
struct PairSweep<by_order, (scalar_register_width + 1) / 2> {
  static bool run(const double*, int, int, double*) { return false; }
};

template <bool by_order>
bool steady_in_registers(const double* xs, int w, int steps, double* row, bool quads) {
  if (w <= scalar_register_width) return ScalarSweep<by_order>::run(xs, w, steps, row);
  if (w <= pair_register_width) return PairSweep<by_order>::run(xs, w, steps, row);
#if defined(CALVORN_HAVE_AVX2_ROWS)
  if (quads && w <= quad_register_width) return QuadSweep<by_order>::run(xs, w, steps, row);
#endif
  (void)quads;
  return false;
}

// One step of a row in memory, with the widest vectors chosen for the call.
template <bool by_order>
inline void update_row(double* row, double x, int lo, int hi, bool quads) {
#if defined(CALVORN_HAVE_AVX2_ROWS)
  if (quads) return update_row_quads<by_order>(row, x, lo, hi);
#endif
  (void)quads;
  update_row_pairs<by_order>(row, x, lo, hi);
}

// One step j of a row in memory, over the slots it still needs.
//
// k <= m (by order): the row holds e(i, j) for i = 0..k; row[0] = e(0, j) = 1
// throughout and row[i] = e(i, j) = 0 until step i fills it. From step k on,
// every step updates slots 1..k (minus those no longer needed near the end).
//
// m < k (by gap): the row holds e(j - d, j) for d = 0..m; slots not yet
// reached hold e(0, j) = 1. Slot 0 has no left neighbour: its same-order term
// is e(j, j - 1) = 0, added as the recursion adds it (it turns -0 into +0).
// From step m + 1 on, every step updates slots 0..m (minus those no longer
// needed near the end).
template <bool by_order>
inline void step_in_memory(double* row, double xj, int j, int k, int m, bool quads) {
  if (by_order) return update_row<true>(row, xj, std::max(1, j - m), std::min(j, k), quads);
  const int lo = std::max(0, j - k), hi = std::min(j - 1, m);
  update_row<false>(row, xj, std::max(lo, 1), hi, quads);
  if (lo == 0) row[0] = rounded(row[0] * xj) + 0.0;
}

// The elements of one block of steps: where they lie, or read into a buffer.
// The buffer is left uninitialised: only a reader writes it, and zeroing
// 16 KB would cost a small call more than its sum.
struct Elements {
  explicit Elements(const SumInput& in) : input(in) {}
  const SumInput& input;
  double buffer[elements_per_read];

  // x[first..first+count); nullptr when the reader said stop.
  const double* get(int first, int count) {
    if (input.elements != nullptr) return input.elements + first;
    return input.reader.read(input.reader.context, first, count, buffer) ? buffer : nullptr;
  }
  int most_at_once() const { return input.elements != nullptr ? 1 << 30 : elements_per_read; }
};

// Counts the work done and asks the poll after every `entries` of it.
struct Polling {
  explicit Polling(const StopPoll& p) : poll(p) {}
  const StopPoll& poll;
  long long since = 0;

  // The most steps of `per_step` entries before the next poll is due.
  int steps_until_due(long long per_step) const {
    if (poll.requested == nullptr) return 1 << 30;
    const long long left = poll.entries - since;
    return static_cast<int>(std::max(1LL, std::min(left / per_step, 1LL << 30)));
  }
  // True when the work must stop.
  bool after(long long entries) {
    if (poll.requested == nullptr || (since += entries) < poll.entries) return false;
    since = 0;
    return poll.requested(poll.context);
  }
};

// The whole sweep over steps 1..n, a block at a time: the first steps, while
// the row is still filling (one step each, in memory), then the steady part
// (in registers where the row fits, else step by step in memory). A block
// ends where its elements were read, where the poll is due, or where the
// filling ends. False when stopped.
template <bool by_order>
bool sweep(const SumInput& input, int k, int n, double* row, bool quads) {
  const int m = n - k;
  const int top = by_order ? k : m;              // the row's last slot
  const int steady_from = by_order ? k : m + 1;  // the first step to update every slot
  if (by_order) {
    row[0] = 1.0;
    std::fill(row + 1, row + k + 1, 0.0);
  } else {
    std::fill(row, row + m + 1, 1.0);
  }
  const long long per_step = static_cast<long long>(top) + 1;
  Elements elements(input);
  Polling polling(input.stop);
#if defined(CALVORN_HAVE_AVX2_ROWS)
  const bool banded = quads && top > pair_register_width;
  alignas(32) double handoff[band_tile_steps];
#endif
  for (int done = 0; done < n;) {  // steps done + 1 .. done + steps; cannot overflow at INT_MAX
    const int j = done + 1;
    int steps = std::min({n - done, elements.most_at_once(), polling.steps_until_due(per_step)});
#if defined(CALVORN_HAVE_AVX2_ROWS)
    if (banded) {
      steps = std::min(steps, band_tile_steps);
      const double* xs = elements.get(done, steps);
      if (xs == nullptr) return false;
      banded_tile<by_order>(xs, j, steps, k, m, row, handoff);
      done += steps;
      if (polling.after(steps * per_step) && done < n) return false;
      continue;
    }
#endif
    if (j < steady_from) steps = std::min(steps, steady_from - j);
    const double* xs = elements.get(done, steps);
    if (xs == nullptr) return false;
    if (j < steady_from || !steady_in_registers<by_order>(xs, top, steps, row, quads))
      for (int s = 0; s < steps; ++s) step_in_memory<by_order>(row, xs[s], j + s, k, m, quads);
    done += steps;
    if (polling.after(steps * per_step) && done < n) return false;
  }
  return true;
}

// Asking the processor costs about 2 us on a virtual machine (CPUID traps to
// the hypervisor), so AVX2 is considered only for rows that do not fit the
// pair registers and tables of at least 2^15 entries, where the wider sweep
// saves twice that or more (0.1 instead of 0.25 ns per entry).
constexpr double quad_table_entries = 32768.0;

// The sum is NaN exactly when some entry of the table is; a NaN element
// reaches e(k, n) through every later entry, so it is the first such element,
// or else one the arithmetic made. False when the reader said stop.
bool nan_of_sum(const SumInput& input, int n, double* nan) {
  Elements elements(input);
  for (int first = 0; first < n;) {
    const int count = std::min(n - first, elements.most_at_once());
    const double* xs = elements.get(first, count);
    if (xs == nullptr) return false;
    for (int i = 0; i < count; ++i)
      if (std::isnan(xs[i])) {
        *nan = xs[i];
        return true;
      }
    first += count;
  }
  *nan = std::numeric_limits<double>::quiet_NaN();
  return true;
}

// A table this small is done before the sweeps below have chosen their
// registers: its k + 1 slots are updated in one plain loop per element,
// which is most of what a call of a few dozen elements costs.
constexpr int small_table_orders = 16;
constexpr double small_table_entries = 256;

double small_table(const double* x, int k, int n) {
  const int m = n - k;
  double e[small_table_orders + 1];
  e[0] = 1.0;
  for (int i = 1; i <= k; ++i) e[i] = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double xj = x[j - 1];
    // From the top down, each e(i, j) from the previous step's values; the
    // entries an order too far below the diagonal (j - i > m) are not needed.
    for (int i = std::min(j, k), lo = std::max(1, j - m); i >= lo; --i)
      e[i] = rounded(e[i - 1] * xj) + e[i];
  }
  return e[k];
}

}  // namespace

SumStatus symmetric_sum(const SumInput& input, int k, int n, double* result,
                        RowVectors vectors) {
  const int m = n - k;
  const int slots = std::min(k, m) + 1;
  const double entries = static_cast<double>(k) * (m + 1);
  if (input.elements != nullptr && k < small_table_orders && entries <= small_table_entries) {
    const double sum = small_table(input.elements, k, n);
    if (!std::isnan(sum)) {
      *result = sum;
      return SumStatus::done;
    }
    return nan_of_sum(input, n, result) ? SumStatus::done : SumStatus::stopped;
  }
  const bool quads = vectors == RowVectors::widest && slots - 1 > pair_register_width &&
                     entries >= quad_table_entries && cpu_has_avx2();
  // Small rows live on the stack; a larger one is taken from the heap without
  // exceptions, so a failed allocation is an answer, not an unwinding. Both
  // start on a 64-byte line, for aligned AVX stores and the straddle-free
  // loads update_row_quads arranges (new[] promises 16).
  alignas(64) double on_stack[64];
  double* const on_heap = slots > 64 ? new (std::nothrow) double[slots + 8] : nullptr;
  if (slots > 64 && on_heap == nullptr) return SumStatus::no_memory;
  double* row = on_stack;
  if (on_heap != nullptr) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(on_heap);
    row = on_heap + ((64 - address % 64) % 64) / sizeof(double);
  }
  const bool finished = k <= m ? sweep<true>(input, k, n, row, quads)
                               : sweep<false>(input, k, n, row, quads);
  const double sum = row[k <= m ? k : m];
  // Released here on every path, the stopped one included: nothing below
  // returns before it.
  delete[] on_heap;
  if (!finished) return SumStatus::stopped;
  if (!std::isnan(sum)) {
    *result = sum;
    return SumStatus::done;
  }
  return nan_of_sum(input, n, result) ? SumStatus::done : SumStatus::stopped;
}

bool symmetric_sum(const double* x, int k, int n, double* result, RowVectors vectors) {
  const SumInput input{x, {nullptr, nullptr}, {nullptr, nullptr, 0}};
  return symmetric_sum(input, k, n, result, vectors) == SumStatus::done;
}

}  // namespace calvorn
