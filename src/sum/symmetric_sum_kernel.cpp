#include "symmetric_sum_kernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "cpu_features.h"
#include "poll_counter.h"
#include "rounded.h"
#include "row_update.h"
#include "sum_plan.h"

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

// Once every step updates the same slots (the steady part of the sweep), a
// narrow row is held in registers for the rest of it, so a step costs one
// multiply and one add of latency instead of a store and a reload per slot.
// Slots below the needed range are then updated too, which is harmless: no
// needed entry reads them (e(i, j) with j - i <= m reads only such entries).
// The plan (sum_plan.h) says which rows go in scalar registers and which in
// bands (band_sweep.h); the register sweeps are built for every row the plan
// can give them, top slot 0 to 12.
constexpr int scalar_register_width = scalar_registers_most_slots - 1;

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
      r[p] = rounded(by_order ? product_then_sum(r[p - 1], xj, r[p])
                              : product_then_sum(r[p], xj, r[p - 1]));
    if (!by_order) r[0] = product_then_sum(r[0], xj, 0.0);
  }
  for (int p = 0; p <= width; ++p) row[p] = r[p];
}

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
inline void step_in_memory(double* row, double xj, int j, int k, int m) {
  if (by_order)
    return update_row_pairs<true>(row, xj, std::max(1, j - m), std::min(j, k));
  const int lo = std::max(0, j - k), hi = std::min(j - 1, m);
  update_row_pairs<false>(row, xj, std::max(lo, 1), hi);
  if (lo == 0) row[0] = product_then_sum(row[0], xj, 0.0);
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
    return input.reader.read(input.reader.context, first, count, buffer) ? buffer
                                                                         : nullptr;
  }
  int most_at_once() const {
    return input.elements != nullptr ? steps_without_limit : elements_per_read;
  }
};

// Counts the work done and asks the poll after every `entries` of it.
struct Polling {
  explicit Polling(const StopPoll& p) : poll(p), counter(p.entries) {}
  const StopPoll& poll;
  PollCounter counter;

  // The most steps of `per_step` entries before the next poll is due.
  int steps_until_due(long long per_step) const {
    if (poll.requested == nullptr) return steps_without_limit;
    return static_cast<int>(
        std::max(1LL, std::min<long long>(counter.left() / per_step, steps_without_limit)));
  }
  // The most steps of `per_step` entries in one poll's worth of work.
  int steps_per_poll(long long per_step) const {
    if (poll.requested == nullptr) return steps_without_limit;
    return static_cast<int>(
        std::max(1LL, std::min<long long>(counter.every() / per_step, steps_without_limit)));
  }
  // True when the work must stop.
  bool after(long long entries) {
    return poll.requested != nullptr && counter.due_after(entries) &&
           poll.requested(poll.context);
  }
};

// The whole sweep over steps 1..n, a block at a time: the first steps, while
// the row is still filling (one step each, in memory), then the steady part
// (in registers where the row fits, else step by step in memory). A block
// ends where its elements were read, where the poll is due, or where the
// filling ends. False when stopped.
template <bool by_order>
bool sweep(const SumInput& input, const SumPlan& plan, double* row) {
  const int k = plan.k, m = plan.m, n = k + m, top = plan.top;
  // Every slot but slot 0 by order starts alike, so the row is already laid
  // out as bands (plan_banded_slot() in sum_plan.h), its padding included.
  if (by_order) {
    row[0] = 1.0;
    std::fill(row + 1, row + plan.row_doubles, 0.0);
  } else {
    std::fill(row, row + plan.row_doubles, 1.0);
  }
  const long long per_step = static_cast<long long>(top) + 1;
  Elements elements(input);
  Polling polling(input.stop);
#if defined(CALVORN_HAVE_BAND_SWEEP)
  const bool banded = plan.path == SweepPath::bands;
  alignas(64) double handoff[band_tile_steps];
#endif
  // Steps done + 1 .. done + steps at a time; done + 1 cannot overflow at INT_MAX.
  for (int done = 0; done < n;) {
    const int j = done + 1;
#if defined(CALVORN_HAVE_BAND_SWEEP)
    if (banded) {
      // Whole tiles: cutting one where a poll falls due would double the
      // tiles (every band loads and stores its slots once a tile), so the
      // poll waits for the tile's end, at most one poll's worth later.
      const int steps = std::min({n - done, elements.most_at_once(), plan.tile_steps,
                                  polling.steps_per_poll(per_step)});
      const double* xs = elements.get(done, steps);
      if (xs == nullptr) return false;
      plan.tile(plan, xs, j, steps, row, handoff);
      done += steps;
      if (polling.after(steps * per_step) && done < n) return false;
      continue;
    }
#endif
    int steps =
        std::min({n - done, elements.most_at_once(), polling.steps_until_due(per_step)});
    if (j < plan.steady_from) steps = std::min(steps, plan.steady_from - j);
    const double* xs = elements.get(done, steps);
    if (xs == nullptr) return false;
    if (j < plan.steady_from || plan.path != SweepPath::scalar_registers ||
        !ScalarSweep<by_order>::run(xs, top, steps, row))
      for (int s = 0; s < steps; ++s) step_in_memory<by_order>(row, xs[s], j + s, k, m);
    done += steps;
    if (polling.after(steps * per_step) && done < n) return false;
  }
  return true;
}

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

// A table the plan calls small: its k + 1 slots are updated in one plain loop
// per element, which is most of what a call of a few dozen elements costs.
double small_table(const double* x, int k, int n) {
  const int m = n - k;
  double e[small_table_most_slots];
  e[0] = 1.0;
  for (int i = 1; i <= k; ++i) e[i] = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double xj = x[j - 1];
    // From the top down, each e(i, j) from the previous step's values; the
    // entries an order too far below the diagonal (j - i > m) are not needed.
    for (int i = std::min(j, k), lo = std::max(1, j - m); i >= lo; --i)
      e[i] = product_then_sum(e[i - 1], xj, e[i]);
  }
  return e[k];
}

// The result of a sum that ended as `sum`, under the NaN rule above.
SumStatus finished_sum(const SumInput& input, int n, double sum, double* result) {
  if (!std::isnan(sum)) {
    *result = sum;
    return SumStatus::done;
  }
  return nan_of_sum(input, n, result) ? SumStatus::done : SumStatus::stopped;
}

CpuFeatures ask_cpu(const void*) { return cpu_features(); }

}  // namespace

SumStatus symmetric_sum(const SumInput& input, int k, int n, double* result,
                        LaneType widest) {
  const bool in_place = input.elements != nullptr;
  const SumPlan plan = plan_sum(k, n, in_place, input.scratch.take != nullptr, widest,
                                {cpu_answer_is_cheap, ask_cpu, nullptr});
  if (plan.path == SweepPath::small_table)
    return finished_sum(input, n, small_table(input.elements, k, n), result);
  // The row where the plan puts it; from the heap without exceptions, so
  // that a failed allocation is an answer, not an unwinding.
  double on_stack[stack_row_most_doubles];
  double* row = on_stack;
  if (plan.row_place == RowPlace::scratch)
    row = input.scratch.take(input.scratch.context, plan.row_doubles);
  if (plan.row_place == RowPlace::heap) row = new (std::nothrow) double[plan.row_doubles];
  if (row == nullptr) return SumStatus::no_memory;
  const bool finished =
      plan.by_order ? sweep<true>(input, plan, row) : sweep<false>(input, plan, row);
  const double sum = row[plan.sum_at];
  // Released here on every path, the stopped one included: nothing below
  // returns before it.
  if (plan.row_place == RowPlace::heap) delete[] row;
  if (!finished) return SumStatus::stopped;
  return finished_sum(input, n, sum, result);
}

bool symmetric_sum(const double* x, int k, int n, double* result, LaneType widest) {
  const SumInput input{x, {nullptr, nullptr}, {nullptr, nullptr, 0}, {nullptr, nullptr}};
  return symmetric_sum(input, k, n, result, widest) == SumStatus::done;
}

}  // namespace calvorn
